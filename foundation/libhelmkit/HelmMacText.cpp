#include "foundation/libhelmkit/HelmMacText.h"

#include <cstring>
#include <string>

#include "foundation/MachineId.h"

namespace libhelmkit {

bool GetFirstMacAddressesText(char* pszOut, size_t nSize)
{
    if (!pszOut || nSize == 0)
        return false;
    pszOut[0] = '\0';
    const std::string strText = GetFirstMacAddresses();
    if (strText.empty() || strText.size() >= nSize)
        return false;
    std::memcpy(pszOut, strText.c_str(), strText.size() + 1);
    return true;
}

}  // namespace libhelmkit
