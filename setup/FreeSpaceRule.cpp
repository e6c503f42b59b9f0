#include "setup/FreeSpaceRule.h"

#include <algorithm>

namespace {
// The divisor is the double just above 0.3 (0.1 + 0.2 in double precision);
// the computation is kept to the bit so that limits stay where they were.
constexpr double kPackedRatio = 0.30000000000000004;
constexpr double kMargin = 1.1;
constexpr uint64_t kBytesPerMB = 1024 * 1024;

bool IsOnSystemDrive(const std::wstring& installFolder)
{
    return installFolder.find(L"C:\\") != std::wstring::npos;
}
}

uint64_t GetRequiredSpaceMB(uint64_t payloadSize, const std::wstring& installFolder)
{
    const double size = static_cast<double>(payloadSize);
    double need = size / kPackedRatio * kMargin;
    if (IsOnSystemDrive(installFolder))
        need += size;
    const uint64_t bytes = static_cast<uint64_t>(need);
    return static_cast<uint64_t>(static_cast<double>(bytes) / 1024 / 1024);
}

uint64_t GetRequiredSpaceKeepingFilesMB(uint64_t payloadSize, uint64_t unpackedSize,
                                        const std::wstring& installFolder)
{
    const uint64_t bytes = unpackedSize + (IsOnSystemDrive(installFolder) ? payloadSize : 0);
    // Rounded up: a part of a MiB written still takes room.
    const uint64_t written = bytes / kBytesPerMB + (bytes % kBytesPerMB != 0 ? 1 : 0);
    return std::max(GetRequiredSpaceMB(payloadSize, installFolder), written);
}

bool HasEnoughSpace(long long freeMB, uint64_t requiredMB)
{
    return freeMB > 0 && static_cast<uint64_t>(freeMB) > requiredMB;
}
