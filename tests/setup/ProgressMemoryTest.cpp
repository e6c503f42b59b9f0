#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "setup/RillvaneDazadSetupDlg.h"

namespace {

// The caller's side: a named mapping that exists before the setup opens it.
struct CallerMapping
{
    explicit CallerMapping(const wchar_t* name)
    {
        handle = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name);
        view = static_cast<char*>(MapViewOfFile(handle, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    }
    ~CallerMapping()
    {
        UnmapViewOfFile(view);
        CloseHandle(handle);
    }
    HANDLE handle = nullptr;
    char* view = nullptr;
};

} // namespace

TEST(ProgressMemory, TheCallersMappingReceivesTheText)
{
    CallerMapping caller(L"FlowsProgressMemoryTest");
    ASSERT_NE(caller.view, nullptr);
    RillvaneDazadSetupDlg dialog;
    ASSERT_TRUE(dialog.OpenProgressMemory(L"FlowsProgressMemoryTest"));
    EXPECT_EQ(dialog.hProgressMapping, nullptr) << "only the view is kept";

    dialog.WriteProgressMemory("pos:1000");
    EXPECT_STREQ(caller.view, "pos:1000");
    EXPECT_EQ(dialog.ReadProgressMemory(), "pos:1000");

    // A shorter text leaves the old tail behind its NUL.
    dialog.WriteProgressMemory("pos:5");
    EXPECT_STREQ(caller.view, "pos:5");
    EXPECT_EQ(std::string(caller.view + 6, 2), "00");

    dialog.CloseProgressMemory();
    EXPECT_EQ(dialog.pProgressView, nullptr);
    dialog.WriteProgressMemory("pos:7");
    EXPECT_STREQ(caller.view, "pos:5") << "nothing is written once closed";
    EXPECT_EQ(dialog.ReadProgressMemory(), "");
}

TEST(ProgressMemory, AMissingMappingLeavesNoOutput)
{
    RillvaneDazadSetupDlg dialog;
    EXPECT_FALSE(dialog.OpenProgressMemory(L"FlowsNoSuchMapping"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(dialog.OpenProgressMemory(L""));
    EXPECT_EQ(dialog.pProgressView, nullptr);
    dialog.WriteProgressMemory("pos:1");
    EXPECT_EQ(dialog.ReadProgressMemory(), "");
}
