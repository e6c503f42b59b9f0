#include "SkinTestSupport.h"

#include <tlhelp32.h>

#include <cstdio>

namespace skintest {

bool WriteBmp(const DibCanvas& canvas, const std::wstring& strPath)
{
    const int w = canvas.Width(), h = canvas.Height();
    const int nStride = (w * 3 + 3) & ~3;
    std::vector<unsigned char> data(static_cast<size_t>(nStride) * h, 0);
    for (int y = 0; y < h; ++y) {
        unsigned char* pRow = &data[static_cast<size_t>(h - 1 - y) * nStride];
        for (int x = 0; x < w; ++x) {
            const COLORREF clr = canvas.Pixel(x, y);
            pRow[x * 3] = GetBValue(clr);
            pRow[x * 3 + 1] = GetGValue(clr);
            pRow[x * 3 + 2] = GetRValue(clr);
        }
    }
    BITMAPINFOHEADER bih = {};
    bih.biSize = sizeof(bih);
    bih.biWidth = w;
    bih.biHeight = h;
    bih.biPlanes = 1;
    bih.biBitCount = 24;
    bih.biSizeImage = static_cast<DWORD>(data.size());
    BITMAPFILEHEADER bfh = {};
    bfh.bfType = 0x4D42;
    bfh.bfOffBits = sizeof(bfh) + sizeof(bih);
    bfh.bfSize = bfh.bfOffBits + bih.biSizeImage;
    FILE* pFile = _wfopen(strPath.c_str(), L"wb");
    if (!pFile)
        return false;
    bool bOk = fwrite(&bfh, sizeof(bfh), 1, pFile) == 1 && fwrite(&bih, sizeof(bih), 1, pFile) == 1 &&
               fwrite(data.data(), data.size(), 1, pFile) == 1;
    return fclose(pFile) == 0 && bOk;
}

int CountProcessThreads()
{
    HANDLE hSnap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (hSnap == INVALID_HANDLE_VALUE)
        return -1;
    const DWORD dwPid = GetCurrentProcessId();
    int nCount = 0;
    THREADENTRY32 te = {};
    te.dwSize = sizeof(te);
    for (BOOL b = Thread32First(hSnap, &te); b; b = Thread32Next(hSnap, &te))
        if (te.th32OwnerProcessID == dwPid)
            ++nCount;
    CloseHandle(hSnap);
    return nCount;
}

} // namespace skintest
