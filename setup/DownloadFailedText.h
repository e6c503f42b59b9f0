#pragma once

#include <string>

// The host name that the UI texts were written with.
extern const wchar_t kTextsWebSiteHost[];

// The failure page's message: text with every occurrence of the host name
// it carries replaced by the product's web-site host.
std::wstring MakeDownloadFailedText(const wchar_t* text, const std::wstring& siteHost);
