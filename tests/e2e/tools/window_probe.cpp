// Test-only probe of the windows in a Wine prefix, for black-box tests of
// setup.exe's windows.
//
//   window_probe.exe list            one line per top-level window, hidden ones included:
//                                    hwnd= pid= class="" title="" visible= rect=l,t,r,b
//                                    style= exstyle= owner=
//   window_probe.exe screen          width and height of the primary screen
//   window_probe.exe post <hwnd> <message> <wParam> <lParam>
//                                    posts a message (hwnd in hex, the rest decimal)
//
// Exit code 0 on success, 1 when a post failed, 2 on bad arguments.

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::string Utf8(const wchar_t* szText)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, szText, -1, nullptr, 0, nullptr, nullptr);
    std::string strOut(n > 0 ? n - 1 : 0, '\0');
    if (n > 1)
        WideCharToMultiByte(CP_UTF8, 0, szText, -1, &strOut[0], n, nullptr, nullptr);
    return strOut;
}

BOOL CALLBACK PrintWindow(HWND hwnd, LPARAM)
{
    wchar_t szClass[256] = {};
    wchar_t szTitle[512] = {};
    GetClassNameW(hwnd, szClass, 256);
    GetWindowTextW(hwnd, szTitle, 512);
    DWORD dwPid = 0;
    GetWindowThreadProcessId(hwnd, &dwPid);
    RECT rc = {};
    GetWindowRect(hwnd, &rc);
    std::printf("hwnd=%p pid=%lu class=\"%s\" title=\"%s\" visible=%d rect=%ld,%ld,%ld,%ld style=%08lx "
                "exstyle=%08lx owner=%p\n",
                static_cast<void*>(hwnd), dwPid, Utf8(szClass).c_str(), Utf8(szTitle).c_str(),
                IsWindowVisible(hwnd) ? 1 : 0, rc.left, rc.top, rc.right, rc.bottom,
                static_cast<unsigned long>(GetWindowLongW(hwnd, GWL_STYLE)),
                static_cast<unsigned long>(GetWindowLongW(hwnd, GWL_EXSTYLE)),
                static_cast<void*>(GetWindow(hwnd, GW_OWNER)));
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc >= 2 && std::wcscmp(argv[1], L"list") == 0)
    {
        EnumWindows(PrintWindow, 0);
        return 0;
    }
    if (argc >= 2 && std::wcscmp(argv[1], L"screen") == 0)
    {
        std::printf("%d %d\n", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        return 0;
    }
    if (argc >= 6 && std::wcscmp(argv[1], L"post") == 0)
    {
        HWND hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(std::wcstoull(argv[2], nullptr, 16)));
        const UINT message = static_cast<UINT>(std::wcstoul(argv[3], nullptr, 10));
        const WPARAM wParam = static_cast<WPARAM>(std::wcstoull(argv[4], nullptr, 10));
        const LPARAM lParam = static_cast<LPARAM>(std::wcstoll(argv[5], nullptr, 10));
        return PostMessageW(hwnd, message, wParam, lParam) ? 0 : 1;
    }
    std::fprintf(stderr, "usage: window_probe list | screen | post <hwnd> <message> <wParam> <lParam>\n");
    return 2;
}
