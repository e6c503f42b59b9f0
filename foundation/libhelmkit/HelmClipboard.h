#pragma once
// The clipboard's text.

#include <cstddef>

namespace libhelmkit {

// Copies the clipboard's text (at most nSize - 1 characters, always
// terminated) and returns 1; 0 when the clipboard cannot be opened or holds
// no text.
int GetClipboardText(char* pszOut, size_t nSize);

}  // namespace libhelmkit
