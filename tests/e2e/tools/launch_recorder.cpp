// Test-only stand-in for a product's executable: appends the command line it
// was started with, as one UTF-8 line, to "<its own path>.cmdline.txt".
// Exit code 0 when the line was written.

#include <windows.h>

#include <string>

#include "utf8.h"

int wmain()
{
    wchar_t self[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return 1;
    const std::wstring record = std::wstring(self) + L".cmdline.txt";

    const std::string text = Utf8(GetCommandLineW()) + "\n";

    HANDLE file = CreateFileW(record.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == text.size() ? 0 : 1;
}
