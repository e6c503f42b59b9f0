#include "foundation/libhelmkit/HelmClipboard.h"

#include <windows.h>

#include <cstring>

namespace libhelmkit {

namespace {

// Owns the open clipboard for one read.
class OpenedClipboard {
public:
    OpenedClipboard() : m_bOpen(OpenClipboard(GetDesktopWindow()) != FALSE) {}
    ~OpenedClipboard()
    {
        if (m_bOpen)
            CloseClipboard();
    }
    OpenedClipboard(const OpenedClipboard&) = delete;
    OpenedClipboard& operator=(const OpenedClipboard&) = delete;
    bool IsOpen() const { return m_bOpen; }

private:
    bool m_bOpen;
};

}  // namespace

int GetClipboardText(char* pszOut, size_t nSize)
{
    if (!pszOut || nSize == 0)
        return 0;
    OpenedClipboard clipboard;
    if (!clipboard.IsOpen())
        return 0;
    if (!IsClipboardFormatAvailable(CF_TEXT) && !IsClipboardFormatAvailable(CF_OEMTEXT))
        return 0;
    HANDLE hData = GetClipboardData(CF_TEXT);
    const char* pszText = hData ? static_cast<const char*>(GlobalLock(hData)) : nullptr;
    if (!pszText)
        return 0;
    // The data is a block of GlobalSize bytes; its text need not be
    // terminated inside it.
    const size_t nBlock = GlobalSize(hData);
    size_t nLength = 0;
    while (nLength < nBlock && nLength + 1 < nSize && pszText[nLength])
        ++nLength;
    std::memcpy(pszOut, pszText, nLength);
    pszOut[nLength] = '\0';
    GlobalUnlock(hData);
    return 1;
}

}  // namespace libhelmkit
