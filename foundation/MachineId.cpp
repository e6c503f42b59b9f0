#include "foundation/MachineId.h"

#include "foundation/libhelmkit/HelmDebugLog.h"
#include "foundation/libhelmkit/HelmRegKey.h"

#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

const char* const kAdapterClassKey =
    "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002bE10318}";
const char* const kNetworkKey = "SYSTEM\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\";
constexpr DWORD kPhysicalDeviceCharacteristic = 0x4;
constexpr size_t kFallbackAdapters = 3;

// Vendor prefixes of virtual machines' adapters, compared exactly as written
// (so against lower-case MAC texts only the all-digit and lower-case ones
// can match).
const char* const kVirtualPrefixes[] = {
    "00-05-69", "00-0C-29", "00-50-56", "00-1c-14", "00-1C-42", "00-03-FF", "00-0F-4B", "00-16-3E", "08-00-27",
};

bool HoldsVirtualPrefix(const std::string& strText)
{
    for (const char* prefix : kVirtualPrefixes) {
        if (strText.find(prefix) != std::string::npos)
            return true;
    }
    return false;
}

void AppendEntry(std::string& strList, const std::string& strEntry)
{
    if (!strList.empty())
        strList += ':';
    strList += strEntry;
}

std::mutex g_cacheMutex;
std::string g_strMachineId;

bool IsPhysicalAdapter(const std::string& strName)
{
    return IsPciAdapterByConnection(strName) || IsPhysicalAdapterByClass(strName);
}

}  // namespace

std::string FormatMacText(const unsigned char* pMac)
{
    char text[18] = {};
    snprintf(text, sizeof(text), "%02x-%02x-%02x-%02x-%02x-%02x", pMac[0], pMac[1], pMac[2], pMac[3], pMac[4],
             pMac[5]);
    return text;
}

bool ReadAdapterList(std::vector<NetAdapter>& adapters)
{
    adapters.clear();
    ULONG cb = 648;
    std::vector<unsigned char> buffer(cb);
    DWORD status = GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()), &cb);
    if (status == ERROR_BUFFER_OVERFLOW) {
        buffer.assign(cb, 0);
        status = GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()), &cb);
    }
    if (status != ERROR_SUCCESS) {
        libhelmkit::DebugLogPrintf("failed to call GetAdaptersInfo\n");
        return false;
    }
    for (const IP_ADAPTER_INFO* p = reinterpret_cast<const IP_ADAPTER_INFO*>(buffer.data()); p; p = p->Next) {
        NetAdapter adapter;
        adapter.strName = p->AdapterName;
        memcpy(adapter.byMac, p->Address, sizeof(adapter.byMac));
        adapters.push_back(adapter);
    }
    return true;
}

std::string ChooseMachineId(const std::vector<NetAdapter>& adapters,
                            const std::function<bool(const std::string&)>& isPhysical)
{
    std::string fallback;
    std::string identity;
    for (size_t i = 0; i < adapters.size(); ++i) {
        const std::string mac = FormatMacText(adapters[i].byMac);
        // The search is in the list built so far, not in this adapter's
        // text: once a virtual adapter entered, no later one does.
        if (i < kFallbackAdapters && !HoldsVirtualPrefix(fallback))
            AppendEntry(fallback, mac);
        if (isPhysical(adapters[i].strName))
            AppendEntry(identity, mac);
    }
    return SortMacList(identity.empty() ? fallback : identity);
}

std::string GetMachineId()
{
    return GetMacAddressList();
}

std::string GetMacAddressList()
{
    // The report threads may ask while the first fill is still running.
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    if (!g_strMachineId.empty())
        return g_strMachineId;
    std::vector<NetAdapter> adapters;
    if (!ReadAdapterList(adapters))
        return std::string();
    std::string identity = ChooseMachineId(adapters, IsPhysicalAdapter);
    if (identity.empty())
        identity = SortMacList(GetFirstMacAddresses());
    g_strMachineId = identity;
    return g_strMachineId;
}

std::string GetFirstMacAddresses()
{
    std::vector<NetAdapter> adapters;
    ReadAdapterList(adapters);
    std::string list;
    for (size_t i = 0; i < adapters.size() && i < kFallbackAdapters; ++i)
        AppendEntry(list, FormatMacText(adapters[i].byMac));
    return list;
}

bool IsPciAdapterByConnection(const std::string& strAdapterName)
{
    libhelmkit::CMyRegKey key;
    std::string path = kNetworkKey + strAdapterName + "\\Connection";
    if (key.Open(HKEY_LOCAL_MACHINE, path.c_str()) != ERROR_SUCCESS)
        return false;
    char text[260] = {};
    DWORD cb = sizeof(text);
    if (key.QueryString("PnpInstanceID", text, &cb) != ERROR_SUCCESS)
        return false;
    text[sizeof(text) - 1] = '\0';
    return strncmp(text, ";PCI", 4) == 0;
}

bool IsPhysicalAdapterByClass(const std::string& strAdapterName)
{
    libhelmkit::CMyRegKey classKey;
    if (classKey.Open(HKEY_LOCAL_MACHINE, kAdapterClassKey) != ERROR_SUCCESS)
        return false;
    libhelmkit::RegKeyInfoRecord info = {};
    if (classKey.QueryInfo(info) != ERROR_SUCCESS || info.dwSubKeys == 0)
        return false;
    for (DWORD i = 0; i < info.dwSubKeys; ++i) {
        libhelmkit::RegKeyNameRecord name = {};
        if (classKey.EnumSubKey(i, name) != ERROR_SUCCESS)
            continue;
        char path[260] = {};
        if (snprintf(path, sizeof(path), "%s\\%s", kAdapterClassKey, name.szName) >= static_cast<int>(sizeof(path)))
            continue;
        libhelmkit::CMyRegKey subKey;
        if (subKey.Open(HKEY_LOCAL_MACHINE, path) != ERROR_SUCCESS)
            continue;
        char instanceId[260] = {};
        DWORD cb = sizeof(instanceId);
        if (subKey.QueryString("NetCfgInstanceId", instanceId, &cb) != ERROR_SUCCESS)
            continue;
        instanceId[sizeof(instanceId) - 1] = '\0';
        if (strAdapterName != instanceId)
            continue;
        DWORD characteristics = 0;
        if (subKey.QueryDword("Characteristics", characteristics) == ERROR_SUCCESS &&
            (characteristics & kPhysicalDeviceCharacteristic))
            return true;
    }
    return false;
}

std::string SortMacList(const std::string& strList)
{
    std::vector<std::string> entries;
    size_t start = 0;
    while (true) {
        size_t colon = strList.find(':', start);
        entries.push_back(strList.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    if (entries.size() < 2)
        return strList;
    std::sort(entries.begin(), entries.end());
    std::string joined;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i)
            joined += ':';
        joined += entries[i];
    }
    return joined;
}

std::vector<std::string> ChooseMacAddresses(const std::vector<NetAdapter>& adapters)
{
    std::vector<std::string> kept;
    for (size_t i = 0; i < adapters.size() && i < kFallbackAdapters; ++i) {
        std::string mac = FormatMacText(adapters[i].byMac);
        std::string upper = mac;
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](unsigned char c) { return static_cast<char>(toupper(c)); });
        if (!HoldsVirtualPrefix(upper))
            kept.push_back(mac);
    }
    std::sort(kept.begin(), kept.end());
    return kept;
}

std::vector<std::string> GetMacAddresses()
{
    std::vector<NetAdapter> adapters;
    ReadAdapterList(adapters);
    return ChooseMacAddresses(adapters);
}
