#pragma once
// The machine identifier: the MAC addresses of the computer's physical
// network adapters, built once per process and cached.

#include <functional>
#include <string>
#include <vector>

// One entry of the adapter list, in the list's order.
struct NetAdapter {
    std::string strName;        // the adapter name, a GUID text in braces
    unsigned char byMac[6];     // the first six bytes of the hardware address
};

// "%02x-%02x-%02x-%02x-%02x-%02x".
std::string FormatMacText(const unsigned char* pMac);

// The adapter list of GetAdaptersInfo; false when it cannot be read (sent to
// the library's debug logger).
bool ReadAdapterList(std::vector<NetAdapter>& adapters);

// The identity for an adapter list: the MAC texts of the adapters for which
// isPhysical holds, or else the fallback list of the first three adapters
// that stops at the first entry with a virtual-machine vendor prefix; sorted
// and joined with ":". Empty for an empty list.
std::string ChooseMachineId(const std::vector<NetAdapter>& adapters,
                            const std::function<bool(const std::string&)>& isPhysical);

// The machine identity (GetMacAddressList under the name the system uses).
std::string GetMachineId();
// Builds the identity on the first call that finds an address and returns
// the cached text from then on.
std::string GetMacAddressList();
// The unfiltered MAC texts of the first three adapters, in list order.
std::string GetFirstMacAddresses();

// The adapter's connection key names a PCI device (";PCI" as stored).
bool IsPciAdapterByConnection(const std::string& strAdapterName);
// A network class sub-key for the adapter has the physical-device
// characteristic (0x4).
bool IsPhysicalAdapterByClass(const std::string& strAdapterName);

// Sorts the ":"-joined entries ascending by byte value.
std::string SortMacList(const std::string& strList);

// The MAC texts of the first three adapters whose upper-cased text holds no
// virtual-machine vendor prefix, sorted.
std::vector<std::string> ChooseMacAddresses(const std::vector<NetAdapter>& adapters);
// ChooseMacAddresses of the current adapter list.
std::vector<std::string> GetMacAddresses();
