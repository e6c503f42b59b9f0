#include "setup/InstallPathRoom.h"

#include <windows.h>

#include "foundation/PathUtil.h"
#include "foundation/TextConv.h"
#include "setup/InstallTarget.h"

namespace {

// <folder>\InstallerTemp\<32 hexadecimal digits>: the deepest folder the
// setup makes itself.
constexpr size_t kGuidChars = 32;

size_t BelowFolder(const std::wstring& folder, size_t namesChars)
{
    return folder.size() + 1 + namesChars;
}

size_t AsideFolderLength(const std::wstring& folder)
{
    return BelowFolder(folder, wcslen(kAsideFolderName) + 1 + kGuidChars);
}

std::string Overflow(const std::wstring& folder, const std::string& what, size_t length)
{
    return "(" + WideToAnsi(folder) + ") leaves no room for " + what + ": its path would take " +
           std::to_string(length) + " characters, a path holds at most " + std::to_string(MAX_PATH - 1);
}

} // namespace

std::string DescribeInstallPathOverflow(const std::wstring& folder, const std::wstring& longestItem)
{
    const size_t asideLength = AsideFolderLength(folder);
    if (asideLength >= MAX_PATH)
        return Overflow(folder, "the setup's folder for files in use", asideLength);
    if (!longestItem.empty()) {
        const size_t itemLength = BelowFolder(folder, longestItem.size());
        if (itemLength >= MAX_PATH)
            return Overflow(folder, "the package's item " + WideToAnsi(longestItem), itemLength);
    }
    return std::string();
}

std::wstring MakeAsideFolderPath(const std::wstring& folder, const std::wstring& guid)
{
    if (!IsFullPath(folder) || AsideFolderLength(folder) >= MAX_PATH)
        return std::wstring();
    const std::wstring parent = PathJoin(folder, kAsideFolderName);
    return parent.empty() ? parent : PathJoin(parent, guid);
}
