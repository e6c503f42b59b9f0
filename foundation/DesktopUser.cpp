#include "foundation/DesktopUser.h"

#include <userenv.h>

#include "foundation/StringUtil.h"
#include "foundation/libhelmkit/HelmScopedHandle.h"

HANDLE OpenDesktopUserToken()
{
    const HWND shell = GetShellWindow();
    DWORD processId = 0;
    if (!shell || !GetWindowThreadProcessId(shell, &processId) || processId == 0)
        return nullptr;
    const libhelmkit::ScopedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    HANDLE token = nullptr;
    if (!process.IsValid() ||
        !OpenProcessToken(process.Get(), TOKEN_QUERY | TOKEN_IMPERSONATE | TOKEN_DUPLICATE, &token))
        return nullptr;
    return token;
}

std::vector<std::wstring> GetUserTemporaryFolders(HANDLE token)
{
    std::vector<std::wstring> folders;
    void* environment = nullptr;
    if (!token || !CreateEnvironmentBlock(&environment, token, FALSE) || !environment)
        return folders;
    // "NAME=value" strings one after the other, an empty one at the end.
    for (const wchar_t* entry = static_cast<const wchar_t*>(environment); *entry; entry += wcslen(entry) + 1) {
        const std::wstring text = entry;
        for (const wchar_t* name : {L"TEMP=", L"TMP="})
            if (StartsWithNoCase(text, name) && text.size() > wcslen(name))
                folders.push_back(text.substr(wcslen(name)));
    }
    DestroyEnvironmentBlock(environment);
    return folders;
}
