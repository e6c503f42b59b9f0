// Test-only probe of the windows in a Wine prefix, for black-box tests of
// setup.exe's windows.
//
//   window_probe.exe list            one line per top-level window, hidden ones included:
//                                    hwnd= pid= class="" title="" visible= rect=l,t,r,b
//                                    style= exstyle= owner=
//   window_probe.exe screen          width and height of the primary screen
//   window_probe.exe post <hwnd> <message> <wParam> <lParam>
//                                    posts a message (hwnd in hex, the rest decimal)
//   window_probe.exe send <hwnd> <message> <wParam> <lParam> <wait ms>
//                                    sends it and prints result=<n> (decimal), or
//                                    exits 1 when the window did not answer in time
//   window_probe.exe capture <hwnd> <out.bmp> [<wait ms> <x> <y> <rrggbb> <tolerance>]
//                                    writes the client area as seen on the screen
//                                    to a 24-bit BMP; with a condition, prints
//                                    "ready" and captures again every 25 ms until
//                                    the pixel (x, y) is within tolerance (per
//                                    channel) of the colour or the wait is over;
//                                    prints size=w,h
//   window_probe.exe capture-at <hwnd> <out.bmp> <mapping> <position> <wait ms>
//                               [<x> <y> <rrggbb> <tolerance>]
//                                    as capture, at the moment the progress text
//                                    "pos:<n>" in the named file mapping first
//                                    reaches the position (polled every ms), and
//                                    with a condition from then on until it holds;
//                                    prints size=w,h and pos=n, the progress read
//                                    after the capture (what it shows is no later)
//   window_probe.exe pixel <hwnd> <x> <y>
//                                    prints rgb=rrggbb of a client pixel
//   window_probe.exe watch <title> <x> <y> <rrggbb> <tolerance> <wait ms>
//                                    prints "ready", then "shown" as soon as a
//                                    visible top-level window with that title
//                                    exists and "painted" as soon as its client
//                                    pixel (x, y) shows the colour (polled every
//                                    2 ms; for timing a window's start)
//   window_probe.exe click <hwnd> <x> <y> [<up x> <up y>]
//                                    posts mouse move, left button down and up at
//                                    client coordinates (the release elsewhere
//                                    when given), as a user's click
//   window_probe.exe type <hwnd> <text>
//                                    selects all of the window's first edit
//                                    control and types the text into it, one
//                                    character message each, as a user types
//   window_probe.exe children <hwnd>
//                                    the window's child windows, one line each, as list
//   window_probe.exe move <hwnd> <x> <y>
//                                    moves a top-level window to screen (x, y)
//   window_probe.exe press <hwnd> <x> <y>
//                                    a click through the mouse itself: the pointer
//                                    goes to the window's client point and the left
//                                    button goes down and up as hardware input, which
//                                    the system hands to whatever window takes it there
//   window_probe.exe tree-selection <hwnd>
//                                    the names from the root down to the selected
//                                    item of the window's (first) tree view, one
//                                    a line; nothing when none is selected
//   window_probe.exe click-when <hwnd> <x> <y> <rrggbb> <tolerance> <wait ms>
//                                    prints "ready", polls the client pixel (x, y)
//                                    every 2 ms and clicks there (as click) as
//                                    soon as it turns to the colour after having
//                                    shown another: a user who presses a button
//                                    the moment it appears
//   window_probe.exe close-watch <hwnd> <answer ms>
//                                    posts WM_CLOSE, then sends WM_NULL every
//                                    2 ms until the window is gone, each given
//                                    the answer time; prints "hidden=<ms>" (from
//                                    the post) as soon as the window is hidden
//                                    and at its end "pings=<n> longest=<ms>
//                                    unanswered=<n>": whether the window kept
//                                    answering while it closed
//
// Exit code 0 on success, 1 when a post or capture failed, 2 on bad
// arguments, 3 when a capture's or click's condition was not met in time.

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "utf8.h"

namespace {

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

HWND ParseHwnd(const wchar_t* szText)
{
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(std::wcstoull(szText, nullptr, 16)));
}

// The screen's device context, released with the object.
class ScreenDc
{
public:
    ScreenDc() : m_hdc(GetDC(nullptr)) {}
    ~ScreenDc()
    {
        if (m_hdc)
            ReleaseDC(nullptr, m_hdc);
    }
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    HDC Get() const { return m_hdc; }

private:
    HDC m_hdc;
};

// A memory device context with a top-down 32-bit DIB section selected into
// it; both are freed with the object.
class DibCanvas
{
public:
    DibCanvas(HDC hdcCompatible, int nWidth, int nHeight) : m_nWidth(nWidth), m_nHeight(nHeight)
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = nWidth;
        info.bmiHeader.biHeight = -nHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        m_hdc = CreateCompatibleDC(hdcCompatible);
        m_hBitmap = CreateDIBSection(hdcCompatible, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_pBits),
                                     nullptr, 0);
        if (m_hdc && m_hBitmap)
            m_hOld = SelectObject(m_hdc, m_hBitmap);
    }
    ~DibCanvas()
    {
        if (m_hOld)
            SelectObject(m_hdc, m_hOld);
        if (m_hBitmap)
            DeleteObject(m_hBitmap);
        if (m_hdc)
            DeleteDC(m_hdc);
    }
    DibCanvas(const DibCanvas&) = delete;
    DibCanvas& operator=(const DibCanvas&) = delete;

    bool IsValid() const { return m_hOld != nullptr && m_pBits != nullptr; }
    HDC Dc() const { return m_hdc; }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    // 0x00RRGGBB of a pixel (the DIB stores blue first).
    uint32_t Pixel(int x, int y) const { return m_pBits[y * m_nWidth + x] & 0xFFFFFF; }

private:
    int m_nWidth;
    int m_nHeight;
    HDC m_hdc = nullptr;
    HBITMAP m_hBitmap = nullptr;
    HGDIOBJ m_hOld = nullptr;
    uint32_t* m_pBits = nullptr;
};

// The window's client area in screen coordinates; false when the window is
// gone.
bool ClientScreenRect(HWND hwnd, RECT& rc)
{
    if (!IsWindow(hwnd) || !GetClientRect(hwnd, &rc))
        return false;
    POINT origin = {0, 0};
    ClientToScreen(hwnd, &origin);
    OffsetRect(&rc, origin.x, origin.y);
    return true;
}

// Copies what the screen shows of the client area into the canvas.  The
// setup paints from several threads straight into its window, so the screen
// is the one place that shows its current picture.
bool GrabClient(HWND hwnd, HDC hdcScreen, const RECT& rcScreen, const DibCanvas& canvas)
{
    if (!hdcScreen || !IsWindow(hwnd))
        return false;
    return BitBlt(canvas.Dc(), 0, 0, canvas.Width(), canvas.Height(), hdcScreen, rcScreen.left, rcScreen.top,
                  SRCCOPY) != FALSE;
}

bool WriteBmp(const wchar_t* szPath, const DibCanvas& canvas)
{
    const int nStride = (canvas.Width() * 3 + 3) & ~3;
    const DWORD cbImage = static_cast<DWORD>(nStride) * canvas.Height();
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + cbImage;
    info.biSize = sizeof(info);
    info.biWidth = canvas.Width();
    info.biHeight = canvas.Height();   // bottom-up, as BMP readers expect
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = cbImage;
    std::vector<unsigned char> image(cbImage, 0);
    for (int y = 0; y < canvas.Height(); ++y) {
        unsigned char* row = &image[static_cast<size_t>(canvas.Height() - 1 - y) * nStride];
        for (int x = 0; x < canvas.Width(); ++x) {
            const uint32_t rgb = canvas.Pixel(x, y);
            row[3 * x] = static_cast<unsigned char>(rgb);
            row[3 * x + 1] = static_cast<unsigned char>(rgb >> 8);
            row[3 * x + 2] = static_cast<unsigned char>(rgb >> 16);
        }
    }
    FILE* out = _wfopen(szPath, L"wb");
    if (!out)
        return false;
    const bool bOk = std::fwrite(&file, sizeof(file), 1, out) == 1 && std::fwrite(&info, sizeof(info), 1, out) == 1 &&
                     std::fwrite(image.data(), 1, image.size(), out) == image.size();
    return std::fclose(out) == 0 && bOk;
}

struct PixelCondition
{
    int x;
    int y;
    uint32_t rgb;
    int nTolerance;

    bool Matches(uint32_t seen) const
    {
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = static_cast<int>((seen >> shift) & 0xFF) - static_cast<int>((rgb >> shift) & 0xFF);
            if (std::abs(d) > nTolerance)
                return false;
        }
        return true;
    }

    bool Holds(const DibCanvas& canvas) const
    {
        if (x < 0 || y < 0 || x >= canvas.Width() || y >= canvas.Height())
            return false;
        return Matches(canvas.Pixel(x, y));
    }
};

// Failures are told on stdout, which the tests keep (stderr is dropped).
int Fail(const char* szWhat)
{
    std::printf("error=%s (%lu)\n", szWhat, GetLastError());
    return 1;
}

int Capture(HWND hwnd, const wchar_t* szOut, const PixelCondition* pCondition, DWORD dwWaitMs)
{
    RECT rc = {};
    if (!ClientScreenRect(hwnd, rc))
        return Fail("no such window");
    ScreenDc screen;
    DibCanvas canvas(screen.Get(), rc.right - rc.left, rc.bottom - rc.top);
    if (!canvas.IsValid())
        return Fail("no bitmap for the capture");
    const ULONGLONG deadline = GetTickCount64() + dwWaitMs;
    bool bMet = false;
    for (;;) {
        if (!GrabClient(hwnd, screen.Get(), rc, canvas))
            return Fail("screen copy failed");
        bMet = pCondition == nullptr || pCondition->Holds(canvas);
        if (bMet || GetTickCount64() >= deadline)
            break;
        Sleep(25);
    }
    if (!WriteBmp(szOut, canvas))
        return Fail("cannot write the BMP file");
    std::printf("size=%d,%d\n", canvas.Width(), canvas.Height());
    return bMet ? 0 : 3;
}

// A read-only view of a named file mapping, released with the object.
class MappingView
{
public:
    explicit MappingView(const wchar_t* szName)
    {
        m_hMapping = OpenFileMappingW(FILE_MAP_READ, FALSE, szName);
        if (m_hMapping)
            m_pView = static_cast<const char*>(MapViewOfFile(m_hMapping, FILE_MAP_READ, 0, 0, 0));
    }
    ~MappingView()
    {
        if (m_pView)
            UnmapViewOfFile(m_pView);
        if (m_hMapping)
            CloseHandle(m_hMapping);
    }
    MappingView(const MappingView&) = delete;
    MappingView& operator=(const MappingView&) = delete;

    bool IsValid() const { return m_pView != nullptr; }
    // The number of a "pos:<n>" text at the start of the view, or -1.
    int Position() const
    {
        char text[32] = {};
        std::memcpy(text, m_pView, sizeof(text) - 1);
        int nPos = -1;
        return std::sscanf(text, "pos:%d", &nPos) == 1 ? nPos : -1;
    }

private:
    HANDLE m_hMapping = nullptr;
    const char* m_pView = nullptr;
};

int CaptureAtProgress(HWND hwnd, const wchar_t* szOut, const wchar_t* szMapping, int nPosition, DWORD dwWaitMs,
                      const PixelCondition* pCondition)
{
    const ULONGLONG deadline = GetTickCount64() + dwWaitMs;
    MappingView view(szMapping);
    if (!view.IsValid())
        return Fail("no such file mapping");
    int nSeen = view.Position();
    while (nSeen < nPosition) {
        if (GetTickCount64() >= deadline) {
            std::printf("pos=%d\n", nSeen);
            return 3;
        }
        Sleep(1);
        nSeen = view.Position();
    }
    const ULONGLONG now = GetTickCount64();
    const int code = Capture(hwnd, szOut, pCondition, deadline > now ? static_cast<DWORD>(deadline - now) : 0);
    // Read after the capture: the frame it shows was drawn at no later
    // progress than this.
    std::printf("pos=%d\n", view.Position());
    return code;
}

// 0x00RRGGBB of one client pixel as the screen shows it; false when the
// window is gone or the pixel lies outside its client area.
bool ReadClientPixel(HWND hwnd, int x, int y, uint32_t& rgb)
{
    RECT rc = {};
    if (!ClientScreenRect(hwnd, rc) || x < 0 || y < 0 || x >= rc.right - rc.left || y >= rc.bottom - rc.top)
        return false;
    ScreenDc screen;
    DibCanvas canvas(screen.Get(), 1, 1);
    const RECT rcPixel = {rc.left + x, rc.top + y, rc.left + x + 1, rc.top + y + 1};
    if (!canvas.IsValid() || !GrabClient(hwnd, screen.Get(), rcPixel, canvas))
        return false;
    rgb = canvas.Pixel(0, 0);
    return true;
}

int PrintPixel(HWND hwnd, int x, int y)
{
    uint32_t rgb = 0;
    if (!ReadClientPixel(hwnd, x, y, rgb))
        return Fail("pixel unreadable");
    std::printf("rgb=%06x\n", static_cast<unsigned>(rgb));
    return 0;
}

int Watch(const wchar_t* szTitle, const PixelCondition& condition, DWORD dwWaitMs)
{
    std::printf("ready\n");
    std::fflush(stdout);
    const ULONGLONG deadline = GetTickCount64() + dwWaitMs;
    HWND hwnd = nullptr;
    while (GetTickCount64() < deadline) {
        if (!hwnd) {
            hwnd = FindWindowW(nullptr, szTitle);
            if (hwnd && !IsWindowVisible(hwnd))
                hwnd = nullptr;
            if (hwnd) {
                std::printf("shown\n");
                std::fflush(stdout);
            }
        }
        uint32_t rgb = 0;
        if (hwnd && ReadClientPixel(hwnd, condition.x, condition.y, rgb) && condition.Matches(rgb)) {
            std::printf("painted\n");
            std::fflush(stdout);
            return 0;
        }
        Sleep(2);
    }
    return 3;
}

// What a user's click sends the window: the pointer arrives, the button
// goes down and comes up again (at another place when the release is
// elsewhere).
int Click(HWND hwnd, int x, int y, int upX, int upY)
{
    bool bOk = PostMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(x, y)) &&
               PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    if (bOk && (upX != x || upY != y))
        bOk = PostMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(upX, upY)) != FALSE;
    if (bOk)
        bOk = PostMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(upX, upY)) != FALSE;
    return bOk ? 0 : 1;
}

int TypeText(HWND hwnd, const wchar_t* szText)
{
    HWND hEdit = FindWindowExW(hwnd, nullptr, L"Edit", nullptr);
    if (!hEdit)
        return 1;
    bool bOk = PostMessageW(hEdit, EM_SETSEL, 0, -1) != FALSE;
    for (const wchar_t* pc = szText; bOk && *pc; ++pc)
        bOk = PostMessageW(hEdit, WM_CHAR, *pc, 1) != FALSE;
    return bOk ? 0 : 1;
}

// The pixel must first show another colour: a button that is already there
// when the probe starts has not just appeared (its place may hold another
// button of the same look until the page changes).
int ClickWhen(HWND hwnd, const PixelCondition& condition, DWORD dwWaitMs)
{
    std::printf("ready\n");
    std::fflush(stdout);
    const ULONGLONG deadline = GetTickCount64() + dwWaitMs;
    bool bSeenOther = false;
    while (GetTickCount64() < deadline) {
        uint32_t rgb = 0;
        if (ReadClientPixel(hwnd, condition.x, condition.y, rgb)) {
            const bool bShown = condition.Matches(rgb);
            if (bShown && bSeenOther)
                return Click(hwnd, condition.x, condition.y, condition.x, condition.y);
            bSeenOther = bSeenOther || !bShown;
        }
        Sleep(2);
    }
    return 3;
}

// Unlike a posted click, this one meets the system's rules for input: a
// window that is disabled (behind a modal box) gets none of it.
int Press(HWND hwnd, int x, int y)
{
    POINT pt = {x, y};
    if (!ClientToScreen(hwnd, &pt) || !SetCursorPos(pt.x, pt.y))
        return 1;
    INPUT inputs[2] = {};
    inputs[0].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].type = INPUT_MOUSE;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    return SendInput(2, inputs, sizeof(INPUT)) == 2 ? 0 : 1;
}

BOOL CALLBACK PrintChild(HWND hwnd, LPARAM parent)
{
    // Only the window's own children: the enumeration also walks their
    // descendants.
    if (GetParent(hwnd) == reinterpret_cast<HWND>(parent))
        PrintWindow(hwnd, 0);
    return TRUE;
}

HWND FindDescendant(HWND parent, const wchar_t* szClass)
{
    if (HWND found = FindWindowExW(parent, nullptr, szClass, nullptr))
        return found;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (HWND found = FindDescendant(child, szClass))
            return found;
    return nullptr;
}

// Memory in another process, freed with the object.
class RemoteMemory
{
public:
    RemoteMemory(HANDLE hProcess, SIZE_T size)
        : m_hProcess(hProcess), m_pMemory(VirtualAllocEx(hProcess, nullptr, size, MEM_COMMIT, PAGE_READWRITE))
    {
    }
    ~RemoteMemory()
    {
        if (m_pMemory)
            VirtualFreeEx(m_hProcess, m_pMemory, 0, MEM_RELEASE);
    }
    RemoteMemory(const RemoteMemory&) = delete;
    RemoteMemory& operator=(const RemoteMemory&) = delete;
    BYTE* Get() const { return static_cast<BYTE*>(m_pMemory); }

private:
    HANDLE m_hProcess;
    void* m_pMemory;
};

// A tree item's text, read through memory in the tree's own process (the
// message carries a pointer, which means nothing in this one).
bool ReadItemText(HWND hTree, HANDLE hProcess, HTREEITEM hItem, std::wstring& text)
{
    RemoteMemory remote(hProcess, sizeof(TVITEMW) + MAX_PATH * sizeof(wchar_t));
    if (!remote.Get())
        return false;
    auto* pRemoteText = reinterpret_cast<wchar_t*>(remote.Get() + sizeof(TVITEMW));
    TVITEMW item = {};
    item.mask = TVIF_TEXT;
    item.hItem = hItem;
    item.pszText = pRemoteText;
    item.cchTextMax = MAX_PATH;
    wchar_t buffer[MAX_PATH] = {};
    if (!WriteProcessMemory(hProcess, remote.Get(), &item, sizeof(item), nullptr) ||
        !SendMessageW(hTree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(remote.Get())) ||
        !ReadProcessMemory(hProcess, pRemoteText, buffer, sizeof(buffer) - sizeof(wchar_t), nullptr))
        return false;
    text = buffer;
    return true;
}

int PrintTreeSelection(HWND hwnd)
{
    HWND hTree = FindDescendant(hwnd, L"SysTreeView32");
    DWORD dwPid = 0;
    if (!hTree || !GetWindowThreadProcessId(hTree, &dwPid))
        return 1;
    HANDLE hProcess = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, dwPid);
    if (!hProcess)
        return 1;
    std::vector<std::wstring> names;
    bool bOk = true;
    auto hItem = reinterpret_cast<HTREEITEM>(SendMessageW(hTree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    while (bOk && hItem) {
        std::wstring name;
        bOk = ReadItemText(hTree, hProcess, hItem, name);
        names.insert(names.begin(), name);
        hItem = reinterpret_cast<HTREEITEM>(
            SendMessageW(hTree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(hItem)));
    }
    CloseHandle(hProcess);
    for (const std::wstring& name : names)
        std::printf("%s\n", Utf8(name.c_str()).c_str());
    return bOk ? 0 : 1;
}

// Milliseconds between two readings of QueryPerformanceCounter.
double ElapsedMs(const LARGE_INTEGER& from, const LARGE_INTEGER& to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// A message that a window thread busy with anything else leaves
// unanswered: whether the window still answers while it closes.
int CloseWatch(HWND hwnd, UINT answerMs)
{
    LARGE_INTEGER posted;
    QueryPerformanceCounter(&posted);
    if (!PostMessageW(hwnd, WM_CLOSE, 0, 0))
        return 1;
    bool bHidden = false;
    int pings = 0;
    int unanswered = 0;
    double longestMs = 0;
    while (IsWindow(hwnd)) {
        LARGE_INTEGER sent, answered;
        QueryPerformanceCounter(&sent);
        DWORD_PTR result = 0;
        const bool bAnswered = SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_NORMAL, answerMs, &result) != 0;
        QueryPerformanceCounter(&answered);
        // A window that went while the message waited did not fail to answer.
        if (!IsWindow(hwnd))
            break;
        ++pings;
        if (!bAnswered)
            ++unanswered;
        const double ms = ElapsedMs(sent, answered);
        if (ms > longestMs)
            longestMs = ms;
        if (!bHidden && !IsWindowVisible(hwnd)) {
            bHidden = true;
            std::printf("hidden=%.1f\n", ElapsedMs(posted, answered));
            std::fflush(stdout);
        }
        Sleep(2);
    }
    std::printf("pings=%d longest=%.1f unanswered=%d\n", pings, longestMs, unanswered);
    return 0;
}

int ToInt(const wchar_t* szText)
{
    return static_cast<int>(std::wcstol(szText, nullptr, 10));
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
        HWND hwnd = ParseHwnd(argv[2]);
        const UINT message = static_cast<UINT>(std::wcstoul(argv[3], nullptr, 10));
        const WPARAM wParam = static_cast<WPARAM>(std::wcstoull(argv[4], nullptr, 10));
        const LPARAM lParam = static_cast<LPARAM>(std::wcstoll(argv[5], nullptr, 10));
        return PostMessageW(hwnd, message, wParam, lParam) ? 0 : 1;
    }
    if (argc == 7 && std::wcscmp(argv[1], L"send") == 0)
    {
        HWND hwnd = ParseHwnd(argv[2]);
        const UINT message = static_cast<UINT>(std::wcstoul(argv[3], nullptr, 10));
        const WPARAM wParam = static_cast<WPARAM>(std::wcstoull(argv[4], nullptr, 10));
        const LPARAM lParam = static_cast<LPARAM>(std::wcstoll(argv[5], nullptr, 10));
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutW(hwnd, message, wParam, lParam, SMTO_NORMAL, static_cast<UINT>(ToInt(argv[6])),
                                 &result))
            return 1;
        std::printf("result=%lld\n", static_cast<long long>(static_cast<LONG_PTR>(result)));
        return 0;
    }
    if ((argc == 4 || argc == 9) && std::wcscmp(argv[1], L"capture") == 0)
    {
        if (argc == 4)
            return Capture(ParseHwnd(argv[2]), argv[3], nullptr, 0);
        const PixelCondition condition = {ToInt(argv[5]), ToInt(argv[6]),
                                          static_cast<uint32_t>(std::wcstoul(argv[7], nullptr, 16)), ToInt(argv[8])};
        // A test that starts the capture before the step that brings the
        // page waits for this line before it takes the step.
        std::printf("ready\n");
        std::fflush(stdout);
        return Capture(ParseHwnd(argv[2]), argv[3], &condition, static_cast<DWORD>(ToInt(argv[4])));
    }
    if ((argc == 7 || argc == 11) && std::wcscmp(argv[1], L"capture-at") == 0)
    {
        const DWORD waitMs = static_cast<DWORD>(ToInt(argv[6]));
        if (argc == 7)
            return CaptureAtProgress(ParseHwnd(argv[2]), argv[3], argv[4], ToInt(argv[5]), waitMs, nullptr);
        const PixelCondition condition = {ToInt(argv[7]), ToInt(argv[8]),
                                          static_cast<uint32_t>(std::wcstoul(argv[9], nullptr, 16)), ToInt(argv[10])};
        return CaptureAtProgress(ParseHwnd(argv[2]), argv[3], argv[4], ToInt(argv[5]), waitMs, &condition);
    }
    if (argc == 8 && std::wcscmp(argv[1], L"watch") == 0)
    {
        const PixelCondition condition = {ToInt(argv[3]), ToInt(argv[4]),
                                          static_cast<uint32_t>(std::wcstoul(argv[5], nullptr, 16)), ToInt(argv[6])};
        return Watch(argv[2], condition, static_cast<DWORD>(ToInt(argv[7])));
    }
    if (argc == 5 && std::wcscmp(argv[1], L"pixel") == 0)
        return PrintPixel(ParseHwnd(argv[2]), ToInt(argv[3]), ToInt(argv[4]));
    if ((argc == 5 || argc == 7) && std::wcscmp(argv[1], L"click") == 0)
    {
        const int x = ToInt(argv[3]);
        const int y = ToInt(argv[4]);
        return Click(ParseHwnd(argv[2]), x, y, argc == 7 ? ToInt(argv[5]) : x, argc == 7 ? ToInt(argv[6]) : y);
    }
    if (argc == 3 && std::wcscmp(argv[1], L"children") == 0)
    {
        HWND hwnd = ParseHwnd(argv[2]);
        EnumChildWindows(hwnd, PrintChild, reinterpret_cast<LPARAM>(hwnd));
        return 0;
    }
    if (argc == 5 && std::wcscmp(argv[1], L"move") == 0)
        return SetWindowPos(ParseHwnd(argv[2]), nullptr, ToInt(argv[3]), ToInt(argv[4]), 0, 0,
                            SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE)
                   ? 0
                   : 1;
    if (argc == 3 && std::wcscmp(argv[1], L"tree-selection") == 0)
        return PrintTreeSelection(ParseHwnd(argv[2]));
    if (argc == 5 && std::wcscmp(argv[1], L"press") == 0)
        return Press(ParseHwnd(argv[2]), ToInt(argv[3]), ToInt(argv[4]));
    if (argc == 4 && std::wcscmp(argv[1], L"type") == 0)
        return TypeText(ParseHwnd(argv[2]), argv[3]);
    if (argc == 8 && std::wcscmp(argv[1], L"click-when") == 0)
    {
        const PixelCondition condition = {ToInt(argv[3]), ToInt(argv[4]),
                                          static_cast<uint32_t>(std::wcstoul(argv[5], nullptr, 16)), ToInt(argv[6])};
        return ClickWhen(ParseHwnd(argv[2]), condition, static_cast<DWORD>(ToInt(argv[7])));
    }
    if (argc == 4 && std::wcscmp(argv[1], L"close-watch") == 0)
        return CloseWatch(ParseHwnd(argv[2]), static_cast<UINT>(ToInt(argv[3])));
    std::fprintf(stderr, "usage: window_probe list | screen | post <hwnd> <message> <wParam> <lParam>\n"
                         "       | capture <hwnd> <out.bmp> [<wait ms> <x> <y> <rrggbb> <tolerance>]\n"
                         "       | capture-at <hwnd> <out.bmp> <mapping> <position> <wait ms>\n"
                         "         [<x> <y> <rrggbb> <tolerance>]\n"
                         "       | watch <title> <x> <y> <rrggbb> <tolerance> <wait ms>\n"
                         "       | pixel <hwnd> <x> <y> | click <hwnd> <x> <y> [<up x> <up y>]\n"
                         "       | type <hwnd> <text> | children <hwnd> | move <hwnd> <x> <y>\n"
                         "       | press <hwnd> <x> <y> | tree-selection <hwnd>\n"
                         "       | click-when <hwnd> <x> <y> <rrggbb> <tolerance> <wait ms>\n"
                         "       | close-watch <hwnd> <answer ms>\n");
    return 2;
}
