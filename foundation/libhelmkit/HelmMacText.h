#pragma once
// The machine's first network adapter addresses as text.

#include <cstddef>

namespace libhelmkit {

// The text of GetFirstMacAddresses; false, with an empty buffer, when that
// text is empty or does not fit (54 bytes hold it).
bool GetFirstMacAddressesText(char* pszOut, size_t nSize);

}  // namespace libhelmkit
