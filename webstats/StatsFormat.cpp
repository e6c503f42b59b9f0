#include "webstats/StatsFormat.h"

#include <cstdio>
#include <ctime>

std::string FormatLocalTime()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_s(&local, &now) != 0)
        return {};
    char sz[64];
    std::snprintf(sz, sizeof(sz), "%d-%02d-%02d_%02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return sz;
}

std::string FormatDuration(int nSeconds)
{
    if (nSeconds < 0)
        return {};
    char sz[32];
    std::snprintf(sz, sizeof(sz), "%02d:%02d:%02d", nSeconds / 3600, (nSeconds % 3600) / 60,
                  (nSeconds % 3600) % 60);
    return sz;
}

std::string FormatUnsigned(uint32_t nValue)
{
    char sz[16];
    std::snprintf(sz, sizeof(sz), "%lu", static_cast<unsigned long>(nValue));
    return sz;
}

std::string FormatSizeText(int nBytes)
{
    char sz[32];
    if (nBytes > 1048576)
        std::snprintf(sz, sizeof(sz), "%.2fMB", nBytes / 1048576.0);
    else if (nBytes > 1024)
        std::snprintf(sz, sizeof(sz), "%.2fKB", nBytes / 1024.0);
    else
        std::snprintf(sz, sizeof(sz), "%dByte", nBytes);
    return sz;
}
