#include "package/ZipLocalTime.h"

namespace zipformat {

namespace {

constexpr LONGLONG kTicksPerMinute = 60LL * 10000000LL;

LONGLONG Ticks(const FILETIME& ft)
{
    return static_cast<LONGLONG>((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

FILETIME FromTicks(LONGLONG nTicks)
{
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(nTicks & 0xFFFFFFFF);
    ft.dwHighDateTime = static_cast<DWORD>(static_cast<ULONGLONG>(nTicks) >> 32);
    return ft;
}

LONGLONG NowTicks(void (WINAPI* pfnNow)(LPSYSTEMTIME))
{
    SYSTEMTIME st;
    pfnNow(&st);
    FILETIME ft = {};
    SystemTimeToFileTime(&st, &ft);
    return Ticks(ft);
}

}  // namespace

LONGLONG LocalClockOffset()
{
    // Rounded to whole minutes: the two clocks are read one after the other.
    const LONGLONG nDiff = NowTicks(GetLocalTime) - NowTicks(GetSystemTime);
    const LONGLONG nHalf = kTicksPerMinute / 2;
    return (nDiff >= 0 ? nDiff + nHalf : nDiff - nHalf) / kTicksPerMinute * kTicksPerMinute;
}

FILETIME LocalToUniversalFileTime(const FILETIME& ftLocal)
{
    return FromTicks(Ticks(ftLocal) - LocalClockOffset());
}

FILETIME UniversalToLocalFileTime(const FILETIME& ftUniversal)
{
    return FromTicks(Ticks(ftUniversal) + LocalClockOffset());
}

} // namespace zipformat
