#include "setup/InterruptedInstalls.h"

#include <windows.h>

#include "foundation/MyRegKey.h"
#include "foundation/TextConv.h"
#include "setup/ProductConfig.h"

namespace {

constexpr REGSAM kView = KEY_WOW64_32KEY;

// The key by its path: the product's names it is made of are ANSI text, as
// in every other key of the setup.
LONG OpenKey(CMyRegKey& key, const std::wstring& path, REGSAM access)
{
    return key.Open(HKEY_LOCAL_MACHINE, WideToAnsi(path).c_str(), access | kView);
}

// A REG_MULTI_SZ of exactly two non-empty strings.
bool SplitTwo(const std::wstring& data, std::wstring& first, std::wstring& second)
{
    const size_t cut = data.find(L'\0');
    if (cut == std::wstring::npos || cut == 0)
        return false;
    first = data.substr(0, cut);
    const size_t end = data.find(L'\0', cut + 1);
    second = data.substr(cut + 1, end == std::wstring::npos ? std::wstring::npos : end - cut - 1);
    return !second.empty() && (end == std::wstring::npos || data.find_first_not_of(L'\0', end) == std::wstring::npos);
}

bool IsEmptyKey(const std::wstring& path)
{
    CMyRegKey key;
    DWORD values = 0;
    DWORD subKeys = 0;
    return OpenKey(key, path, KEY_READ) == ERROR_SUCCESS &&
           RegQueryInfoKeyW(key.GetHandle(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr,
                            nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
           values == 0 && subKeys == 0;
}

} // namespace

std::wstring InterruptedInstallsKeyPath()
{
    std::wstring path = L"SOFTWARE\\";
    const std::wstring company = GetCompanyNameW();
    if (!company.empty())
        path += company + L"\\";
    return path + GetProductNameW() + L" Setup";
}

bool AddInterruptedInstall(const std::wstring& keyPath, const InterruptedInstall& install)
{
    // Made in the process's own (32-bit) view, as the rest of the setup's
    // keys.
    CMyRegKey key;
    if (key.Create(HKEY_LOCAL_MACHINE, WideToAnsi(keyPath).c_str(), TRUE) != ERROR_SUCCESS)
        return false;
    std::wstring data = install.folder;
    data.push_back(L'\0');
    data += install.journal;
    data.push_back(L'\0');
    data.push_back(L'\0');
    if (RegSetValueExW(key.GetHandle(), install.name.c_str(), 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                       static_cast<DWORD>(data.size() * sizeof(wchar_t))) != ERROR_SUCCESS)
        return false;
    // Once, before the first file moves, as the journal itself.
    RegFlushKey(key.GetHandle());
    return true;
}

void RemoveInterruptedInstall(const std::wstring& keyPath, const std::wstring& name)
{
    {
        CMyRegKey key;
        if (OpenKey(key, keyPath, KEY_SET_VALUE) != ERROR_SUCCESS)
            return;
        RegDeleteValueW(key.GetHandle(), name.c_str());
    }
    // No empty key is left behind: the setup's key, and the company's key
    // above it that the first value made, go as soon as they hold nothing.
    // SOFTWARE itself stays, whatever it holds.
    std::wstring path = keyPath;
    while (IsEmptyKey(path) && RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), kView, 0) == ERROR_SUCCESS) {
        const size_t cut = path.find_last_of(L'\\');
        if (cut == std::wstring::npos || path.find(L'\\') == cut)
            break;
        path.resize(cut);
    }
}

std::vector<InterruptedInstall> ListInterruptedInstalls(const std::wstring& keyPath)
{
    std::vector<InterruptedInstall> installs;
    CMyRegKey key;
    if (OpenKey(key, keyPath, KEY_READ) != ERROR_SUCCESS)
        return installs;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD nameChars = ARRAYSIZE(name);
        DWORD type = 0;
        DWORD bytes = 0;
        const LONG status = RegEnumValueW(key.GetHandle(), index, name, &nameChars, nullptr, &type, nullptr, &bytes);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        if (status != ERROR_SUCCESS || type != REG_MULTI_SZ || bytes == 0 || bytes > 64 * 1024)
            continue;
        std::wstring data(bytes / sizeof(wchar_t) + 1, L'\0');
        DWORD read = bytes;
        if (RegQueryValueExW(key.GetHandle(), name, nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &read) !=
                ERROR_SUCCESS ||
            type != REG_MULTI_SZ)
            continue;
        data.resize(read / sizeof(wchar_t));
        InterruptedInstall install;
        install.name.assign(name, nameChars);
        if (SplitTwo(data, install.folder, install.journal))
            installs.push_back(install);
    }
    return installs;
}
