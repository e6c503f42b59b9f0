#include "skinui/WndShadow.h"

#include "foundation/libhelmkit/HelmSystemLibrary.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

#ifndef WM_DWMCOMPOSITIONCHANGED
#define WM_DWMCOMPOSITIONCHANGED 0x031E
#endif

using UpdateLayeredWindowFn = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF,
                                            BLENDFUNCTION*, DWORD);
using DwmIsCompositionEnabledFn = HRESULT(WINAPI*)(BOOL*);

// Looked up at run time: systems without layered windows simply get no shadow.
UpdateLayeredWindowFn s_pfnUpdateLayeredWindow = nullptr;
bool s_bHasDwm = false;
DwmIsCompositionEnabledFn s_pfnDwmIsCompositionEnabled = nullptr;
HINSTANCE s_hInstance = nullptr;
const wchar_t kShadowClassName[] = L"MorvelShadowWnd";

// Parent window -> its shadow, through which the subclassed procedure finds
// its object.
std::map<HWND, CWndShadow*> g_ShadowWindows;

// One horizontal span [left, right) of a row; an empty row is (width, 0).
struct Span
{
    int left;
    int right;
};

} // namespace

bool CWndShadow::Initialize(HINSTANCE hInstance)
{
    if (s_pfnUpdateLayeredWindow)
        return false;

    HMODULE hUser32 = libhelmkit::LoadSystemLibrary(L"user32.dll");
    if (!hUser32)
        return false;
    s_pfnUpdateLayeredWindow = reinterpret_cast<UpdateLayeredWindowFn>(
        reinterpret_cast<void*>(GetProcAddress(hUser32, "UpdateLayeredWindow")));
    if (!s_pfnUpdateLayeredWindow)
        return false;

    if (HMODULE hDwm = libhelmkit::LoadSystemLibrary(L"dwmapi.dll"))
    {
        s_bHasDwm = true;
        s_pfnDwmIsCompositionEnabled = reinterpret_cast<DwmIsCompositionEnabledFn>(
            reinterpret_cast<void*>(GetProcAddress(hDwm, "DwmIsCompositionEnabled")));
    }

    s_hInstance = hInstance;

    WNDCLASSEXW wcex = {};
    wcex.cbSize = sizeof(wcex);
    wcex.style = CS_HREDRAW | CS_VREDRAW;
    wcex.lpfnWndProc = DefWindowProcW;
    wcex.hInstance = hInstance;
    wcex.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wcex.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wcex.lpszClassName = kShadowClassName;
    RegisterClassExW(&wcex);
    return true;
}

void CWndShadow::Create(HWND hParent, bool bShow)
{
    if (m_bCreated)
        return;
    m_bCreated = 1;
    if (!s_pfnUpdateLayeredWindow)
        return;

    g_ShadowWindows[hParent] = this;
    m_hWnd = CreateWindowExW(WS_EX_LAYERED | WS_EX_TRANSPARENT, kShadowClassName, nullptr,
                             WS_POPUPWINDOW, CW_USEDEFAULT, 0, 0, 0, hParent, nullptr,
                             s_hInstance, nullptr);
    // A shadow created hidden is not marked shown: it would otherwise show
    // itself on the parent's next show request, even one that is refused.
    m_Status = SS_ENABLED | (bShow ? SS_VISIBLE : 0);
    if (bShow)
        Show(hParent);

    m_OriParentProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hParent, GWLP_WNDPROC));
    SetWindowLongPtrW(hParent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWndShadow::ParentProc));
}

void CWndShadow::Show(HWND hParent)
{
    if (IsActive())
    {
        const LONG lStyle = GetWindowLongW(hParent, GWL_STYLE);
        if (lStyle & WS_VISIBLE)
        {
            m_Status |= SS_PARENTVISIBLE;
            if (!(lStyle & (WS_MAXIMIZE | WS_MINIMIZE)))
                m_Status |= SS_VISIBLE;
        }
    }
    if (m_Status & SS_VISIBLE)
    {
        ShowWindow(m_hWnd, SW_SHOWNA);
        Update(hParent);
    }
    else
    {
        ShowWindow(m_hWnd, SW_HIDE);
        ForgetImage();
    }
}

uint32_t CWndShadow::PreMultiply(COLORREF clr, unsigned char nAlpha)
{
    return (GetRValue(clr) * nAlpha / 255u) << 16 | (GetGValue(clr) * nAlpha / 255u) << 8 |
           (GetBValue(clr) * nAlpha / 255u);
}

bool CWndShadow::IsUpToDate(HWND hParent, const RECT& rcParent) const
{
    if (!m_bImageShown || !EqualRect(&rcParent, &m_rcImageParent) || !IsWindowVisible(m_hWnd))
        return false;
    // A window region may have changed without the rectangle.
    RECT rcBox = {};
    if (GetWindowRgnBox(hParent, &rcBox) != ERROR)
        return false;
    RECT rcShadow = {};
    GetWindowRect(m_hWnd, &rcShadow);
    return rcShadow.left == rcParent.left + m_nxOffset - m_nSize &&
           rcShadow.top == rcParent.top + m_nyOffset - m_nSize &&
           rcShadow.right - rcShadow.left == rcParent.right - rcParent.left + m_nSize * 2 &&
           rcShadow.bottom - rcShadow.top == rcParent.bottom - rcParent.top + m_nSize * 2;
}

void CWndShadow::Update(HWND hParent)
{
    RECT rcParent = {};
    GetWindowRect(hParent, &rcParent);
    const int nWidth = rcParent.right - rcParent.left + m_nSize * 2;
    const int nHeight = rcParent.bottom - rcParent.top + m_nSize * 2;
    if (nWidth <= 0 || nHeight <= 0)
        return;
    if (IsUpToDate(hParent, rcParent))
        return;

    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = nWidth;
    bmi.bmiHeader.biHeight = nHeight;   // bottom-up
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    bmi.bmiHeader.biSizeImage = nWidth * nHeight * 4;
    void* pvBits = nullptr;
    HBITMAP hBitmap = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &pvBits, nullptr, 0);
    if (!hBitmap || !pvBits)
    {
        if (hBitmap)
            DeleteObject(hBitmap);
        return;
    }
    ZeroMemory(pvBits, bmi.bmiHeader.biSizeImage);

    MakeShadow(static_cast<uint32_t*>(pvBits), hParent, &rcParent);

    HDC hMemDC = CreateCompatibleDC(nullptr);
    HGDIOBJ hOldBitmap = SelectObject(hMemDC, hBitmap);
    POINT ptDst = {rcParent.left + m_nxOffset - m_nSize, rcParent.top + m_nyOffset - m_nSize};
    POINT ptSrc = {0, 0};
    SIZE size = {nWidth, nHeight};
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    MoveWindow(m_hWnd, ptDst.x, ptDst.y, nWidth, nHeight, FALSE);
    m_bImageShown = s_pfnUpdateLayeredWindow(m_hWnd, nullptr, &ptDst, &size, hMemDC, &ptSrc, 0, &blend,
                                             ULW_ALPHA) != FALSE;
    m_rcImageParent = rcParent;
    SelectObject(hMemDC, hOldBitmap);
    DeleteDC(hMemDC);
    DeleteObject(hBitmap);
}

// The shadow is the parent's shape, shrunk by (sharpness - size) when the
// soft edge is wider than the margin, then dilated with a round, fading
// kernel; the area that the parent itself covers stays transparent.  The scan
// assumes the shape is one piece without holes: one span per row.
void CWndShadow::MakeShadow(uint32_t* pShadBits, HWND hParent, const RECT* pParentRect) const
{
    const int w = pParentRect->right - pParentRect->left;
    const int h = pParentRect->bottom - pParentRect->top;
    const int s = m_nSize;
    const int S = m_nSharpness;
    const int D = m_nDarkness;
    const int W = w + 2 * s;
    const int H = h + 2 * s;
    if (w <= 0 || h <= 0 || W <= 0 || H <= 0)
        return;

    // 1. Shape: one span per parent row, and the same spans in image
    //    coordinates (shifted by the margin) with empty rows above and below
    //    and a guard row at each end.
    HRGN hRgn = CreateRectRgn(0, 0, w, h);
    GetWindowRgn(hParent, hRgn);
    std::vector<Span> parentSpans(h, Span{w, 0});
    const int nRows = std::max(h, H);
    std::vector<Span> spans(nRows + 2, Span{w, 0});
    const int nFirstParentRow = 1 + std::max(s, 0);  // table row of parent row 0
    for (int r = 0; r < h; ++r)
    {
        int xl = 0;
        while (xl < w && !PtInRegion(hRgn, xl, r))
            ++xl;
        if (xl >= w)
            continue;  // nothing of the window on this row: empty span
        int xr = w - 1;
        while (xr > xl && !PtInRegion(hRgn, xr, r))
            --xr;
        parentSpans[r] = Span{xl, xr + 1};
        spans[nFirstParentRow + r] = Span{xl + s, xr + 1 + s};
    }
    DeleteObject(hRgn);

    // 2. Erosion: shrink the shape by one pixel per step.
    for (int n = 0; n < S - s; ++n)
    {
        std::vector<Span> eroded(spans.size(), Span{w, 0});
        for (int j = 1; j < nRows + 1; ++j)
        {
            eroded[j].left = std::max({spans[j - 1].left, spans[j].left, spans[j + 1].left}) + 1;
            eroded[j].right = std::min({spans[j - 1].right, spans[j].right, spans[j + 1].right}) - 1;
        }
        spans.swap(eroded);
    }

    // From here on, row(y) is the span of image row y; rows y - 1 and y + 1
    // are always inside the table (the guard rows).
    const int nBase = 1 + (s < 0 ? -s : 0);
    auto row = [&](int y) -> const Span& { return spans[nBase + y]; };

    // 3. Kernel: solid inside the hollow radius, fading to the rim.
    const int K = std::max(S, s);
    const int Q = s > S ? s - S : 0;
    const int nKernelSide = 2 * K + 1;
    std::vector<uint32_t> kernel(nKernelSide * nKernelSide, 0);
    for (int i = 0; i < nKernelSide; ++i)
    {
        for (int j = 0; j < nKernelSide; ++j)
        {
            const double d = std::sqrt(double(i - K) * (i - K) + double(j - K) * (j - K));
            uint32_t nAlpha = 0;
            if (d < Q)
                nAlpha = D;
            else if (d <= K)
                nAlpha = static_cast<uint32_t>((1 - (d - Q) / (S + 1)) * D);
            else
                continue;
            kernel[i * nKernelSide + j] = nAlpha << 24 | PreMultiply(m_Color, static_cast<unsigned char>(nAlpha));
        }
    }

    auto pixel = [&](int x, int y) -> uint32_t& { return pShadBits[(H - 1 - y) * W + x]; };

    // The kernel's value falls with the distance from its centre only, so
    // stamping it on every pixel of a rectangle of centres leaves on each
    // pixel the kernel value of the nearest centre: the offset from that
    // pixel into the rectangle, clamped towards the kernel's middle.  One
    // pass per rectangle gives exactly what stamping pixel by pixel gives.
    auto nearest = [K](int lo, int hi) { return K < lo ? lo : (K > hi ? hi : K); };
    auto stampBlock = [&](int a, int b, int c0, int c1) {   // centres [a, b) x [c0, c1)
        const int xlo = std::max(a - K, 0);
        const int xhi = std::min(b - 1 + K, W - 1);
        const int ylo = std::max(c0 - K, 0);
        const int yhi = std::min(c1 - 1 + K, H - 1);
        for (int y = ylo; y <= yhi; ++y)
        {
            const uint32_t* pKernelRow = &kernel[nearest(y - (c1 - 1) + K, y - c0 + K) * nKernelSide];
            uint32_t* pRow = &pixel(0, y);
            for (int x = xlo; x <= xhi; ++x)
            {
                const uint32_t v = pKernelRow[nearest(x - (b - 1) + K, x - a + K)];
                if (pRow[x] < v)
                    pRow[x] = v;
            }
        }
    };

    // 4. Soft edges: stamp the kernel along the left and right run of every
    //    row's edge (whole rows where the neighbours are narrower).  Runs
    //    that repeat on the following rows are stamped as one rectangle.
    struct Block
    {
        int a, b, c0, c1;
    };
    Block open[2] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    auto addRun = [&](int slot, int a, int b, int y) {
        Block& blk = open[slot];
        if (a < b && blk.a == a && blk.b == b && blk.c1 == y && blk.c0 < blk.c1)
        {
            blk.c1 = y + 1;
            return;
        }
        if (blk.a < blk.b && blk.c0 < blk.c1)
            stampBlock(blk.a, blk.b, blk.c0, blk.c1);
        blk = a < b ? Block{a, b, y, y + 1} : Block{0, 0, 0, 0};
    };
    for (int y = K; y < H - K; ++y)
    {
        const Span& cur = row(y);
        if (cur.left >= cur.right)
        {
            addRun(0, 0, 0, y);
            addRun(1, 0, 0, y);
            continue;
        }
        const Span& above = row(y - 1);
        const Span& below = row(y + 1);
        const int nLeftEnd = std::min(std::max(above.left, below.left) + 1, cur.right);
        const int x = std::max(cur.left, nLeftEnd);
        addRun(0, cur.left, nLeftEnd, y);
        addRun(1, std::max(x, std::min(above.right, below.right) - 1), cur.right, y);
    }
    addRun(0, 0, 0, H);
    addRun(1, 0, 0, H);

    // 5. Solid core where the kernel did not reach, and nothing under the
    //    parent itself.
    const uint32_t clrCenter = static_cast<uint32_t>(D) << 24 | PreMultiply(m_Color, static_cast<unsigned char>(D));
    const int y0 = std::min(K, std::max(s - m_nyOffset, 0));
    const int yEnd = std::min(std::max(std::min(s + h - m_nyOffset, H), H - K), H);
    for (int y = y0; y < yEnd; ++y)
    {
        const Span& cur = row(y);
        const int l = std::max(cur.left, 0);
        const int r = std::min(cur.right, W);
        const int ry = y - s + m_nyOffset;
        if (ry < 0 || ry >= h)
        {
            for (int x = l; x < r; ++x)
                pixel(x, y) = clrCenter;
            continue;
        }
        const int ol = parentSpans[ry].left + s - m_nxOffset;
        const int orr = parentSpans[ry].right + s - m_nxOffset;
        for (int x = l; x < std::min(ol, r); ++x)
            pixel(x, y) = clrCenter;
        for (int x = std::max(ol, 0); x < std::min(orr, W); ++x)
            pixel(x, y) = 0;
        for (int x = std::max(orr, l); x < r; ++x)
            pixel(x, y) = clrCenter;
    }
}

LRESULT CALLBACK CWndShadow::ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto it = g_ShadowWindows.find(hwnd);
    if (it == g_ShadowWindows.end())
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    return it->second->HandleParentMessage(hwnd, msg, wParam, lParam);
}

LRESULT CWndShadow::HandleParentMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const WNDPROC pfnPrev = m_OriParentProc;
    switch (msg)
    {
    case WM_MOVE:
        if (m_Status & SS_VISIBLE)
        {
            RECT rc = {};
            GetWindowRect(hwnd, &rc);
            SetWindowPos(m_hWnd, nullptr, m_nxOffset + rc.left - m_nSize, m_nyOffset + rc.top - m_nSize,
                         0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
        }
        break;

    case WM_SIZE:
        if (IsActive())
        {
            if (wParam == SIZE_MINIMIZED || wParam == SIZE_MAXIMIZED)
            {
                ShowWindow(m_hWnd, SW_HIDE);
                ForgetImage();
                m_Status &= ~SS_VISIBLE;
            }
            else if (GetWindowLongW(hwnd, GWL_STYLE) & WS_VISIBLE)
            {
                m_Status |= SS_PARENTVISIBLE;
                if (!(m_Status & SS_VISIBLE))
                {
                    m_Status |= SS_VISIBLE;
                    Update(hwnd);
                    ShowWindow(m_hWnd, SW_SHOWNA);
                    m_bUpdate = true;
                }
                else if (LOWORD(lParam) > LOWORD(m_WndSize) || HIWORD(lParam) > HIWORD(m_WndSize))
                {
                    // Growing: the parent has not painted its new area yet.
                    m_bUpdate = true;
                }
                else
                {
                    Update(hwnd);
                }
            }
            m_WndSize = lParam;
        }
        break;

    case WM_PAINT:
        if (m_bUpdate)
        {
            Update(hwnd);
            m_bUpdate = false;
        }
        break;

    case WM_EXITSIZEMOVE:
        if (m_Status & SS_VISIBLE)
            Update(hwnd);
        break;

    case WM_SHOWWINDOW:
        if (IsActive())
        {
            const LRESULT lResult = CallWindowProcW(pfnPrev, hwnd, msg, wParam, lParam);
            if (wParam)
            {
                m_bUpdate = true;
                Show(hwnd);
            }
            else
            {
                ShowWindow(m_hWnd, SW_HIDE);
                ForgetImage();
                m_Status &= ~(SS_VISIBLE | SS_PARENTVISIBLE);
            }
            return lResult;
        }
        break;

    case WM_DWMCOMPOSITIONCHANGED:
    {
        BOOL bEnabled = FALSE;
        if (s_pfnDwmIsCompositionEnabled)
            s_pfnDwmIsCompositionEnabled(&bEnabled);
        if (bEnabled)
            m_Status |= SS_DISABLEDBYAERO;
        else
            m_Status &= ~SS_DISABLEDBYAERO;
        Show(hwnd);
        break;
    }

    case WM_DESTROY:
        DestroyWindow(m_hWnd);
        break;

    case WM_NCDESTROY:
        g_ShadowWindows.erase(hwnd);
        break;
    }
    return CallWindowProcW(pfnPrev, hwnd, msg, wParam, lParam);
}
