#include <gtest/gtest.h>

#include "setup/UninstallEntryValues.h"

TEST(UninstallEntryValues, InstallDateTakesTheDigitsOfTheReleaseDate)
{
    EXPECT_EQ(MakeInstallDate("2024-03-15"), "20240315");
    EXPECT_EQ(MakeInstallDate("2024/03/15"), "20240315");
    EXPECT_EQ(MakeInstallDate("2024-3-15"), "20243-5") << "characters are taken by position";
    EXPECT_EQ(MakeInstallDate(""), "");
    EXPECT_EQ(MakeInstallDate("2024"), "2024");
}

TEST(UninstallEntryValues, DisplayNameAndUninstallStrings)
{
    EXPECT_EQ(MakeDatedDisplayName("Rillvane Dazad", "2024-03-15"), "Rillvane Dazad (2024-03-15)");
    EXPECT_EQ(MakeUninstallString("C:\\Program Files\\Tarnix\\Rillvane\\uninstall.exe"),
              "\"C:\\Program Files\\Tarnix\\Rillvane\\uninstall.exe\"");
    EXPECT_EQ(MakeQuietUninstallString("C:\\A\\uninstall.exe"), "\"C:\\A\\uninstall.exe\" /SILENT");
}

TEST(UninstallEntryValues, FilesOfTheInstallFolderAreNeverCut)
{
    // An install folder near the 259 characters the install accepts: its
    // uninstaller's path is longer than MAX_PATH and must stay whole.
    const std::string longFolder = "C:\\" + std::string(246, 'x');
    const struct {
        std::string folder;
        const char* name;
        std::string expected;
    } cases[] = {
        {"C:\\Program Files\\Tarnix\\Rillvane", "uninstall.exe", "C:\\Program Files\\Tarnix\\Rillvane\\uninstall.exe"},
        {"C:\\Apps\\", "uninstall.exe", "C:\\Apps\\uninstall.exe"},
        {"D:\\", "main.exe", "D:\\main.exe"},
        {"C:\\Apps", "", "C:\\Apps"},  // no main program: the folder itself
        {longFolder, "uninstall.exe", longFolder + "\\uninstall.exe"},
        {longFolder + "\\", "Rillvane Dazad Main.exe", longFolder + "\\Rillvane Dazad Main.exe"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JoinInstallFolder(c.folder, c.name), c.expected) << c.folder;

    const std::string uninstaller = JoinInstallFolder(longFolder, "uninstall.exe");
    EXPECT_EQ(MakeUninstallString(uninstaller), "\"" + longFolder + "\\uninstall.exe\"");
    EXPECT_EQ(MakeQuietUninstallString(uninstaller), "\"" + longFolder + "\\uninstall.exe\" /SILENT");
}

TEST(UninstallEntryValues, OnlyANameThatIsOneRegistryKeyNamesTheEntry)
{
    const struct {
        std::string name;
        bool isKeyName;
    } cases[] = {
        {"Rillvane Dazad", true},
        {"Rillvane Dazad (x64)", true},
        {"Caf\xe9 / Bar: *?", true},
        {std::string(255, 'k'), true},
        {"", false},
        // One key further down, below an empty key "Rill".
        {"Rill\\vane Dazad", false},
        {"Rillvane\\", false},
        {"Rill\tvane", false},
        {"Rill\x7fvane", false},
        {std::string(256, 'k'), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsUninstallKeyName(c.name), c.isKeyName) << c.name;
}
