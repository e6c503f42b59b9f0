#include "setup/FreeSpaceRule.h"

namespace {
// The divisor is the double just above 0.3 (0.1 + 0.2 in double precision);
// the computation is kept to the bit so that limits stay where they were.
constexpr double kPackedRatio = 0.30000000000000004;
constexpr double kMargin = 1.1;
}

uint64_t GetRequiredSpaceMB(uint64_t payloadSize, const std::wstring& installFolder)
{
    const double size = static_cast<double>(payloadSize);
    double need = size / kPackedRatio * kMargin;
    if (installFolder.find(L"C:\\") != std::wstring::npos)
        need += size;
    const uint64_t bytes = static_cast<uint64_t>(need);
    return static_cast<uint64_t>(static_cast<double>(bytes) / 1024 / 1024);
}

bool HasEnoughSpace(long long freeMB, uint64_t requiredMB)
{
    return freeMB > 0 && static_cast<uint64_t>(freeMB) > requiredMB;
}
