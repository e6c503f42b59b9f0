#pragma once
// The fixed file version of a module as text.

#include <cstddef>

namespace libhelmkit {

// "major.minor.build.revision" of the module's fixed file version; the
// result of the version query. Without version data, or when the version
// library cannot be loaded, the buffer is empty and the result 0.
int GetFileVersionText(const char* pszModulePath, char* pszOut, size_t nSize);

}  // namespace libhelmkit
