#pragma once

// Opening a web page in the user's default browser.  Every page the main
// window opens goes through OpenWebPage, so that tests can take the address
// instead of starting a browser.

#include <windows.h>

#include <string>

using WebPageOpener = HINSTANCE (*)(const std::wstring& address);

// ShellExecuteW "open" of the address with SW_SHOW (or the replacement
// opener); the shell's result, greater than 32 when the page opened.
HINSTANCE OpenWebPage(const std::wstring& address);

// Replaces the opener; null puts the shell back.  Returns the one before.
WebPageOpener SetWebPageOpener(WebPageOpener opener);
