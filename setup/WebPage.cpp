#include "setup/WebPage.h"

#include <shellapi.h>

namespace {

HINSTANCE OpenWithShell(const std::wstring& address)
{
    return ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOW);
}

WebPageOpener g_opener = OpenWithShell;

} // namespace

HINSTANCE OpenWebPage(const std::wstring& address)
{
    return g_opener(address);
}

WebPageOpener SetWebPageOpener(WebPageOpener opener)
{
    const WebPageOpener before = g_opener;
    g_opener = opener ? opener : OpenWithShell;
    return before;
}
