#include "foundation/ResourceText.h"

#include <cstring>

bool LoadResourceText(UINT nId, const wchar_t* szType, std::string& strText)
{
    HRSRC hRes = FindResourceW(nullptr, MAKEINTRESOURCEW(nId), szType);
    if (!hRes)
        return false;
    DWORD cb = SizeofResource(nullptr, hRes);
    if (cb == 0)
        return false;
    HGLOBAL hData = LoadResource(nullptr, hRes);
    const void* pData = hData ? LockResource(hData) : nullptr;
    if (!pData)
        return false;
    const char* pText = static_cast<const char*>(pData);
    strText.assign(pText, strnlen(pText, cb));
    return true;
}
