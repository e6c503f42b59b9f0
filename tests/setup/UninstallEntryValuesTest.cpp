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
