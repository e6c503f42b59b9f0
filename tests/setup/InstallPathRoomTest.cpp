#include <gtest/gtest.h>

#include <string>

#include "setup/InstallPathRoom.h"

namespace {

// "C:\" and names up to the length.
std::wstring FolderOfLength(size_t length)
{
    std::wstring folder = L"C:\\";
    while (folder.size() < length) {
        const size_t left = length - folder.size();
        folder += std::wstring(left > 31 ? 30 : left, L'd');
        if (folder.size() < length)
            folder += L'\\';
    }
    return folder;
}

} // namespace

// A path holds 259 characters: the deepest path below the folder, the
// setup's own <folder>\InstallerTemp\<GUID> (47 more) or the package's
// longest item, must fit in them.
TEST(InstallPathRoom, EveryPathBelowTheFolderMustFit)
{
    const std::wstring item64 = L"plugins\\dazad\\resources\\localization\\en-US\\strings_extra_01.json";
    ASSERT_EQ(64u, item64.size());
    const struct {
        size_t folderLength;
        std::wstring item;
        const char* refusedFor; // nullptr: fits
    } kCases[] = {
        {212, L"", nullptr},
        {213, L"", "the setup's folder for files in use"},
        {212, L"readme.txt", nullptr},
        {194, item64, nullptr},
        {195, item64, "the package's item plugins\\dazad\\resources\\localization\\en-US\\strings_extra_01.json"},
        {199, item64, "the package's item plugins\\dazad"},
        {3, std::wstring(256, L'x'), "the package's item xxx"},
    };
    for (const auto& c : kCases) {
        const std::wstring folder = FolderOfLength(c.folderLength);
        ASSERT_EQ(c.folderLength, folder.size());
        const std::string reason = DescribeInstallPathOverflow(folder, c.item);
        SCOPED_TRACE(std::to_string(c.folderLength) + " + " + std::to_string(c.item.size()));
        if (!c.refusedFor) {
            EXPECT_EQ("", reason);
            continue;
        }
        EXPECT_NE(std::string::npos, reason.find("leaves no room for " + std::string(c.refusedFor))) << reason;
        EXPECT_NE(std::string::npos, reason.find("a path holds at most 259")) << reason;
    }
}
