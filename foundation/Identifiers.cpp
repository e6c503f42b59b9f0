#include "foundation/Identifiers.h"

#include "foundation/Log.h"
#include "foundation/Md5.h"

#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <cstdint>
#include <cstdlib>

std::string CreateGuidString()
{
    GUID guid = {};
    CoCreateGuid(&guid);
    char text[33] = {};
    snprintf(text, sizeof(text), "%08lX%04X%04X%02X%02X%02X%02X%02X%02X%02X%02X",
             static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
             guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

bool IsGuidString(const std::wstring& strText)
{
    if (strText.size() != 32)
        return false;
    for (wchar_t c : strText)
        if (!((c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F')))
            return false;
    return true;
}

std::string CreateRandomId()
{
    unsigned char bytes[256 * 4];
    for (int i = 0; i < 256; ++i) {
        uint32_t value = static_cast<uint32_t>(rand());
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + b] = static_cast<unsigned char>(value >> (8 * b));
    }
    CMD5 md5;
    md5.GenerateMD5(bytes, sizeof(bytes), nullptr);
    return md5.ToString();
}

bool RandomChance(int nPercent)
{
    srand(GetTickCount());
    int index = rand() % 100;
    LogPrintf("Random : max(%d), index(%d).\n", nPercent, index);
    return index < nPercent;
}
