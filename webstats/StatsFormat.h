#pragma once
// Texts of times, durations and sizes as the statistics documents carry them.

#include <cstdint>
#include <string>

// Local time now as "2024-03-05_09:07:02" ("%d-%02d-%02d_%02d:%02d:%02d").
std::string FormatLocalTime();
// "HH:MM:SS" of a number of seconds (hours may exceed two digits); "" when negative.
std::string FormatDuration(int nSeconds);
std::string FormatUnsigned(uint32_t nValue);
// "1.50MB", "2.00KB" or "512Byte".
std::string FormatSizeText(int nBytes);
