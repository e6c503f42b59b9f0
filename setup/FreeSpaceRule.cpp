#include "setup/FreeSpaceRule.h"

#include <algorithm>
#include <limits>
#include <set>

#include "foundation/PathUtil.h"
#include "foundation/StringUtil.h"
#include "setup/ReplacedFiles.h"

namespace {
// The divisor is the double just above 0.3 (0.1 + 0.2 in double precision);
// the computation is kept to the bit so that limits stay where they were.
constexpr double kPackedRatio = 0.30000000000000004;
constexpr double kMargin = 1.1;
constexpr uint64_t kBytesPerMB = 1024 * 1024;

constexpr uint64_t kUsualClusterBytes = 4096;
// The record the file system keeps of each file and folder (its table of
// files holds one of 1 KiB for each).
constexpr uint64_t kRecordBytes = 1024;
// An entry's name in its folder's list and the journal's notes of it,
// their fixed part and their part per character of its path.
constexpr uint64_t kEntryBytes = 256;
constexpr uint64_t kBytesPerPathChar = 10;
// The folder for files in use and this run's folder in it.
constexpr uint64_t kOwnFolders = 2;

bool IsOnSystemDrive(const std::wstring& installFolder)
{
    return installFolder.find(L"C:\\") != std::wstring::npos;
}

// Sizes come from the package: one that claims more than a drive holds
// keeps the sum at its largest instead of wrapping round to little.
void AddCapped(uint64_t& total, uint64_t more)
{
    total = more > std::numeric_limits<uint64_t>::max() - total ? std::numeric_limits<uint64_t>::max()
                                                                : total + more;
}

uint64_t RoundedUp(uint64_t bytes, uint64_t unit)
{
    const uint64_t whole = bytes / unit * unit;
    if (whole == bytes)
        return whole;
    return whole > std::numeric_limits<uint64_t>::max() - unit ? std::numeric_limits<uint64_t>::max() : whole + unit;
}

uint64_t EntryBytes(const std::wstring& path)
{
    return kRecordBytes + kEntryBytes + kBytesPerPathChar * path.size();
}

// Counts a folder and each folder above it that was not counted yet (names
// compared as Windows compares them, whatever their case).
class FolderCount {
public:
    explicit FolderCount(uint64_t clusterBytes) : m_clusterBytes(clusterBytes) {}

    void Add(std::wstring folder)
    {
        while (!folder.empty() && m_counted.insert(LowerCase(folder)).second) {
            AddCapped(m_bytes, m_clusterBytes + EntryBytes(folder));
            folder = ParentOf(folder);
        }
    }
    uint64_t Bytes() const { return m_bytes; }

private:
    const uint64_t m_clusterBytes;
    std::set<std::wstring> m_counted;
    uint64_t m_bytes = 0;
};

// The folders files go into aside, the n-th hundred below <n> with the
// folders they lie in, as ReplacedFiles makes them.
uint64_t AsideFoldersBytes(const std::vector<PayloadItem>& items, uint64_t clusterBytes)
{
    FolderCount aside(clusterBytes);
    size_t moved = 0;
    for (const PayloadItem& item : items) {
        if (item.bFolder)
            continue;
        const std::wstring group = std::to_wstring(moved++ / ReplacedFiles::kFilesPerAsideFolder);
        const std::wstring parent = ParentOf(item.strPath);
        aside.Add(parent.empty() ? group : group + L"\\" + parent);
    }
    return aside.Bytes();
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

uint64_t GetItemsRoomBytes(const std::vector<PayloadItem>& items, uint64_t clusterBytes, bool replacing)
{
    const uint64_t cluster = clusterBytes != 0 ? clusterBytes : kUsualClusterBytes;
    FolderCount folders(cluster);
    uint64_t bytes = 0;
    for (const PayloadItem& item : items) {
        if (item.bFolder) {
            folders.Add(item.strPath);
            continue;
        }
        folders.Add(ParentOf(item.strPath));
        AddCapped(bytes, RoundedUp(item.nSize, cluster));
        AddCapped(bytes, EntryBytes(item.strPath));
    }
    AddCapped(bytes, folders.Bytes());
    AddCapped(bytes, kOwnFolders * (cluster + kRecordBytes + kEntryBytes));
    if (replacing)
        AddCapped(bytes, AsideFoldersBytes(items, cluster));
    return bytes;
}

uint64_t GetRequiredSpaceForItemsMB(uint64_t payloadSize, const std::vector<PayloadItem>& items,
                                    uint64_t clusterBytes, bool replacing, const std::wstring& installFolder)
{
    uint64_t bytes = GetItemsRoomBytes(items, clusterBytes, replacing);
    if (IsOnSystemDrive(installFolder))
        AddCapped(bytes, payloadSize);
    // Rounded up: a part of a MiB written still takes room.
    const uint64_t written = bytes / kBytesPerMB + (bytes % kBytesPerMB != 0 ? 1 : 0);
    return std::max(GetRequiredSpaceMB(payloadSize, installFolder), written);
}

bool HasEnoughSpace(long long freeMB, uint64_t requiredMB)
{
    return freeMB > 0 && static_cast<uint64_t>(freeMB) > requiredMB;
}
