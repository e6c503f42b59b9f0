#include "package/ZipFormat.h"

#include <cwchar>

namespace zipformat {

uint32_t FileTimeToUnix(const FILETIME& ft)
{
    const uint64_t n = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return static_cast<uint32_t>((n - kFileTimeTo1970) / 10000000ULL);
}

uint32_t CurrentTimeAsUnix()
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    return FileTimeToUnix(ft);
}

void UnixToDos(uint32_t nTime, uint16_t& nDosDate, uint16_t& nDosTime)
{
    uint32_t nDays = nTime / 86400;
    const uint32_t nSeconds = nTime % 86400;
    int nYear = 1970;
    auto isLeap = [](int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
    for (;;) {
        const uint32_t nYearDays = isLeap(nYear) ? 366 : 365;
        if (nDays < nYearDays)
            break;
        nDays -= nYearDays;
        ++nYear;
    }
    static const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int nMonth = 0;
    for (; nMonth < 12; ++nMonth) {
        const uint32_t nMonthDays = kMonthDays[nMonth] + (nMonth == 1 && isLeap(nYear) ? 1 : 0);
        if (nDays < nMonthDays)
            break;
        nDays -= nMonthDays;
    }
    const uint32_t nDay = nDays + 1;
    nDosDate = static_cast<uint16_t>((((nYear - 1980) & 0x7F) << 9) | ((nMonth + 1) << 5) | nDay);
    nDosTime = static_cast<uint16_t>(((nSeconds / 3600) << 11) | (((nSeconds / 60) % 60) << 5) |
                                     ((nSeconds % 60) / 2));
}

bool IsStoredExtension(const wchar_t* szName)
{
    const wchar_t* szDot = std::wcsrchr(szName, L'.');
    if (!szDot)
        return false;
    static const wchar_t* const kStored[] = {L".Z", L".zip", L".zoo", L".arc", L".lzh", L".arj", L".gz", L".tgz"};
    for (const wchar_t* szExt : kStored) {
        if (_wcsicmp(szDot, szExt) == 0)
            return true;
    }
    return false;
}

} // namespace zipformat
