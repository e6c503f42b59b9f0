#include "setup/DownloadFailedText.h"

#include "foundation/StringUtil.h"

const wchar_t kTextsWebSiteHost[] = L"www.tarnix.example";

std::wstring MakeDownloadFailedText(const wchar_t* text, const std::wstring& siteHost)
{
    std::wstring message = text ? text : L"";
    if (!siteHost.empty())
        ReplaceAllWide(message, kTextsWebSiteHost, siteHost);
    return message;
}
