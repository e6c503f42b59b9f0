// Test-only stand-in for a user's click: waits for a top-level window with
// the given title and posts it WM_COMMAND with the given id.
//
//   post_command.exe <window title> <command id> [wait ms]
//
// Exit code 0 when the command was posted, 1 when no such window appeared.

#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: post_command <window title> <command id> [wait ms]\n");
        return 2;
    }
    const WPARAM command = static_cast<WPARAM>(std::wcstoul(argv[2], nullptr, 10));
    const DWORD waitMs = argc > 3 ? std::wcstoul(argv[3], nullptr, 10) : 30000;
    const ULONGLONG deadline = GetTickCount64() + waitMs;
    do {
        HWND window = FindWindowW(nullptr, argv[1]);
        if (window && PostMessageW(window, WM_COMMAND, command, 0))
            return 0;
        Sleep(100);
    } while (GetTickCount64() < deadline);
    std::fprintf(stderr, "no window titled as given\n");
    return 1;
}
