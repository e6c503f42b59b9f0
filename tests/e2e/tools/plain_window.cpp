// Test-only plain window: the smallest program that shows a window and
// paints it, for the window tests (a window of a known colour to probe) and
// the window benchmark (how long Wine takes to show any painted window).
//
//   plain_window.exe <rrggbb> [<close after ms>]
//
// Shows a 622 x 405 popup titled "Plain Window" in the centre of the screen,
// filled with the colour, until it is closed (or the time is over).

#include <windows.h>

#include <cwchar>

namespace {

constexpr int kWidth = 622;
constexpr int kHeight = 405;
constexpr UINT_PTR kCloseTimer = 1;

COLORREF g_fill = 0;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC hdc = BeginPaint(hwnd, &paint);
        HBRUSH brush = CreateSolidBrush(g_fill);
        FillRect(hdc, &paint.rcPaint, brush);
        DeleteObject(brush);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_TIMER:
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const unsigned long rgb = argc > 1 ? std::wcstoul(argv[1], nullptr, 16) : 0;
    g_fill = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    const UINT closeAfterMs = argc > 2 ? static_cast<UINT>(std::wcstoul(argv[2], nullptr, 10)) : 0;

    WNDCLASSW wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = L"PlainWindow";
    if (!RegisterClassW(&wc))
        return 1;
    const int x = (GetSystemMetrics(SM_CXSCREEN) - kWidth) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - kHeight) / 2;
    HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"Plain Window", WS_POPUP | WS_VISIBLE, x, y, kWidth, kHeight,
                                nullptr, nullptr, wc.hInstance, nullptr);
    if (!hwnd)
        return 1;
    if (closeAfterMs)
        SetTimer(hwnd, kCloseTimer, closeAfterMs, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
