// Shortcut files written through the shell's link objects and read back
// through IShellLinkW, and the guarded removals.
#include "foundation/Shortcuts.h"

#include "foundation/Identifiers.h"
#include "foundation/ShellFolders.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <string>

namespace {

struct LinkFields {
    std::wstring path, arguments, workingFolder, description, icon;
    int iconIndex = -1;
    int showCmd = -1;
};

// Reads a .lnk file back through the shell's own link object.
bool ReadLink(const std::wstring& strFile, LinkFields& fields)
{
    IShellLinkW* pLink = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&pLink))))
        return false;
    IPersistFile* pFile = nullptr;
    bool bOk = SUCCEEDED(pLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&pFile))) &&
               SUCCEEDED(pFile->Load(strFile.c_str(), STGM_READ));
    if (bOk) {
        wchar_t text[1024] = {};
        pLink->GetPath(text, 1024, nullptr, SLGP_RAWPATH);
        fields.path = text;
        text[0] = 0;
        pLink->GetArguments(text, 1024);
        fields.arguments = text;
        text[0] = 0;
        pLink->GetWorkingDirectory(text, 1024);
        fields.workingFolder = text;
        text[0] = 0;
        pLink->GetDescription(text, 1024);
        fields.description = text;
        text[0] = 0;
        pLink->GetIconLocation(text, 1024, &fields.iconIndex);
        fields.icon = text;
        pLink->GetShowCmd(&fields.showCmd);
    }
    if (pFile)
        pFile->Release();
    pLink->Release();
    return bOk;
}

std::wstring UniqueLinkName()
{
    std::string guid = CreateGuidString().substr(0, 8);
    return L"Svc Link 1.0 " + std::wstring(guid.begin(), guid.end());
}

std::wstring KindFolder(int (*lookup)(wchar_t*))
{
    wchar_t szPath[MAX_PATH] = {};
    lookup(szPath);
    return szPath;
}

class ShortcutsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        m_target = m_scratch / L"Rillvane.exe";
        HANDLE hFile = CreateFileW(m_target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, hFile);
        CloseHandle(hFile);
    }
    void TearDown() override { CoUninitialize(); }

    ScratchFolder m_scratch{L"svc-links"};
    std::wstring m_target;
};

TEST_F(ShortcutsTest, ExplicitFolderLinkReadsBackThroughTheShell)
{
    EXPECT_EQ(S_OK, CreateShortcut(m_target.c_str(), m_scratch.Path().c_str(), L"Rillvane", ShortcutFolder_Explicit,
                                   nullptr, L"Rillvane online", L"C:\\icons\\app.ico", L"--installmode"));
    LinkFields link;
    ASSERT_TRUE(ReadLink(m_scratch / L"Rillvane.lnk", link));
    EXPECT_EQ(m_target, link.path);
    EXPECT_EQ(L"--installmode", link.arguments);
    EXPECT_EQ(m_scratch.Path(), link.workingFolder);
    EXPECT_EQ(L"Rillvane online", link.description);
    EXPECT_EQ(L"C:\\icons\\app.ico", link.icon);
    EXPECT_EQ(0, link.iconIndex);
    EXPECT_EQ(SW_SHOWNORMAL, link.showCmd);
}

TEST_F(ShortcutsTest, IconDefaultsToTheTarget)
{
    ASSERT_TRUE(CreateShellLink(m_target.c_str(), m_scratch.Path().c_str(), L"Plain", nullptr, 0, nullptr, nullptr,
                                nullptr, SW_SHOWNORMAL));
    LinkFields link;
    ASSERT_TRUE(ReadLink(m_scratch / L"Plain.lnk", link));
    EXPECT_EQ(m_target, link.icon);
    EXPECT_EQ(L"", link.arguments);
    EXPECT_EQ(L"", link.workingFolder);

    EXPECT_FALSE(CreateShellLink(m_target.c_str(), nullptr, L"NoFolder", nullptr, 0, nullptr, nullptr, nullptr, 1));
    EXPECT_FALSE(CreateShellLink(nullptr, m_scratch.Path().c_str(), L"NoTarget", nullptr, 0, nullptr, nullptr,
                                 nullptr, 1));
    EXPECT_FALSE(PathExists(m_scratch / L"NoTarget.lnk"));
}

TEST_F(ShortcutsTest, DesktopLinkUsesTheFolderArgumentAsWorkingFolder)
{
    const std::wstring name = UniqueLinkName();
    const std::wstring desktop = KindFolder(GetDesktopFolder);
    ASSERT_EQ(S_OK, CreateShortcut(m_target.c_str(), m_scratch.Path().c_str(), name.c_str(), ShortcutFolder_Desktop,
                                   nullptr, nullptr, nullptr, nullptr));
    LinkFields link;
    ASSERT_TRUE(ReadLink(desktop + L"\\" + name + L".lnk", link));
    EXPECT_EQ(m_target, link.path);
    EXPECT_EQ(m_scratch.Path(), link.workingFolder);

    // Kind 5 means the Desktop for the removals.
    EXPECT_TRUE(DeleteShortcutFile(ShortcutFolder_Explicit, name + L".lnk"));
    EXPECT_FALSE(PathExists(desktop + L"\\" + name + L".lnk"));

    // Any unknown kind is the Desktop too.
    ASSERT_EQ(S_OK, CreateShortcut(m_target.c_str(), nullptr, name.c_str(), 42, nullptr, nullptr, nullptr, nullptr));
    EXPECT_TRUE(PathExists(desktop + L"\\" + name + L".lnk"));
    EXPECT_TRUE(DeleteShortcutFile(42, name + L".lnk"));
    EXPECT_FALSE(PathExists(desktop + L"\\" + name + L".lnk"));
}

TEST_F(ShortcutsTest, StartMenuSubFolderIsCreatedAndRemoved)
{
    const std::wstring name = UniqueLinkName();
    const std::wstring programs = KindFolder(GetProgramsFolder);
    const std::wstring common = KindFolder(GetCommonProgramsFolder);
    ASSERT_EQ(S_OK, CreateShortcut(m_target.c_str(), m_scratch.Path().c_str(), L"Rillvane", ShortcutFolder_Programs,
                                   name.c_str(), nullptr, nullptr, nullptr));
    ASSERT_EQ(S_OK, CreateShortcut(m_target.c_str(), m_scratch.Path().c_str(), L"Uninstall",
                                   ShortcutFolder_CommonPrograms, name.c_str(), nullptr, nullptr, nullptr));
    EXPECT_TRUE(PathExists(programs + L"\\" + name + L"\\Rillvane.lnk"));
    EXPECT_TRUE(PathExists(common + L"\\" + name + L"\\Uninstall.lnk"));

    EXPECT_TRUE(DeleteStartMenuFolders(name));
    EXPECT_FALSE(PathExists(programs + L"\\" + name));
    EXPECT_FALSE(PathExists(common + L"\\" + name));
    EXPECT_TRUE(PathIsDirectoryW(programs.c_str()));
}

TEST_F(ShortcutsTest, QuickLaunchAndPinnedFolders)
{
    const std::wstring name = UniqueLinkName();
    for (int kind : {ShortcutFolder_QuickLaunch, ShortcutFolder_TaskbarPinned}) {
        SCOPED_TRACE(kind);
        wchar_t szFolder[MAX_PATH] = {};
        ASSERT_NE(0, kind == ShortcutFolder_QuickLaunch ? GetQuickLaunchFolder(szFolder)
                                                        : GetTaskbarPinnedFolder(szFolder));
        bool bCreated = CreateDirectoryTree(szFolder) && PathIsDirectoryW(szFolder);
        ASSERT_TRUE(bCreated);
        ASSERT_EQ(S_OK, CreateShortcut(m_target.c_str(), nullptr, name.c_str(), kind, nullptr, nullptr, nullptr,
                                       nullptr));
        std::wstring file = std::wstring(szFolder) + L"\\" + name + L".lnk";
        EXPECT_TRUE(PathExists(file));
        EXPECT_TRUE(DeleteShortcutFile(kind, name + L".lnk"));
        EXPECT_FALSE(PathExists(file));
    }
}

TEST_F(ShortcutsTest, MissingArgumentsAndFolders)
{
    EXPECT_EQ(E_POINTER, CreateShortcut(m_target.c_str(), m_scratch.Path().c_str(), nullptr, ShortcutFolder_Explicit,
                                        nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(E_POINTER, CreateShortcut(nullptr, m_scratch.Path().c_str(), L"x", ShortcutFolder_Explicit, nullptr,
                                        nullptr, nullptr, nullptr));
    const std::wstring missing = m_scratch / L"missing";
    EXPECT_EQ(E_FAIL, CreateShortcut(m_target.c_str(), missing.c_str(), L"x", ShortcutFolder_Explicit, L"sub",
                                     nullptr, nullptr, nullptr));
    EXPECT_EQ(E_FAIL, CreateShortcut(m_target.c_str(), nullptr, L"x", ShortcutFolder_Explicit, nullptr, nullptr,
                                     nullptr, nullptr));
    EXPECT_FALSE(PathExists(missing));
    EXPECT_FALSE(PathExists(m_scratch / L"x.lnk"));
}

// A name that could reach outside the kind's folder, or name the folder
// itself, is refused: the Start-menu Programs folders must survive any name.
TEST_F(ShortcutsTest, RemovalsRefuseNamesOutsideTheFolder)
{
    const std::wstring programs = KindFolder(GetProgramsFolder);
    const std::wstring sentinel = programs + L"\\" + UniqueLinkName();
    ASSERT_TRUE(CreateDirectoryW(sentinel.c_str(), nullptr));

    const wchar_t* refused[] = {L"", L".", L"..", L"...", L". .", L" ", L"..\\Programs", L"a\\b", L"a/b",
                                L"\\", L"C:", L"C:x", L"..\\..\\Start Menu"};
    for (const wchar_t* name : refused) {
        SCOPED_TRACE(testing::Message() << std::string(name, name + wcslen(name)));
        EXPECT_FALSE(IsPlainEntryName(name));
        EXPECT_FALSE(DeleteShortcutFolder(ShortcutFolder_Programs, name));
        EXPECT_FALSE(DeleteShortcutFolder(ShortcutFolder_Desktop, name));
        EXPECT_FALSE(DeleteStartMenuFolders(name));
        EXPECT_FALSE(DeleteShortcutFile(ShortcutFolder_Programs, name));
    }
    EXPECT_TRUE(PathIsDirectoryW(sentinel.c_str()));
    EXPECT_TRUE(PathIsDirectoryW(programs.c_str()));

    for (const wchar_t* name : {L"Rillvane", L"Product 1.0", L".hidden", L"a..b"})
        EXPECT_TRUE(IsPlainEntryName(name));

    std::wstring leaf = sentinel.substr(programs.size() + 1);
    EXPECT_TRUE(DeleteShortcutFolder(ShortcutFolder_Programs, leaf));
    EXPECT_FALSE(PathExists(sentinel));
}

TEST_F(ShortcutsTest, RemovalsReportAMissingKindFolder)
{
    // Both removals answer true when the folder of the kind exists, whether
    // or not the entry does.
    EXPECT_TRUE(DeleteShortcutFile(ShortcutFolder_Desktop, L"no such link.lnk"));
    EXPECT_TRUE(DeleteShortcutFolder(ShortcutFolder_Desktop, L"no such folder"));

    // The Quick Launch folder does not exist in a fresh profile.
    wchar_t szQuick[MAX_PATH] = {};
    ASSERT_NE(0, GetQuickLaunchFolder(szQuick));
    std::wstring parked = std::wstring(szQuick) + L".parked";
    bool bMoved = PathIsDirectoryW(szQuick) && MoveFileW(szQuick, parked.c_str());
    EXPECT_FALSE(DeleteShortcutFile(ShortcutFolder_QuickLaunch, L"x.lnk"));
    EXPECT_FALSE(DeleteShortcutFolder(ShortcutFolder_QuickLaunch, L"x"));
    if (bMoved)
        MoveFileW(parked.c_str(), szQuick);
}

}  // namespace
