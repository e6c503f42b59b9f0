// The uninstall work on the dialog object without a window: what it may
// delete, and how it ends when it deletes nothing or not everything.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "MainWindowTestSupport.h"
#include "foundation/StringUtil.h"
#include "foundation/RegValues.h"
#include "foundation/TextConv.h"
#include "package/PackageHeader.h"
#include "setup/CloseDeadline.h"
#include "setup/UninstallGuards.h"
#include "support/UnixLinks.h"

using namespace maintest;

namespace {

const char kSessionManager[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const wchar_t kPendingValue[] = L"PendingFileRenameOperations";

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void WriteFile(const std::wstring& path, const std::string& text)
{
    std::ofstream(WideToAnsi(path), std::ios::binary) << text;
}

// The pending-operations list of the next restart as raw bytes.
std::string ReadPending(bool& present)
{
    present = false;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::string();
    DWORD size = 0;
    std::string data;
    if (RegQueryValueExW(key, kPendingValue, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
        data.resize(size);
        RegQueryValueExW(key, kPendingValue, nullptr, nullptr, reinterpret_cast<BYTE*>(&data[0]), &size);
        present = true;
    }
    RegCloseKey(key);
    return data;
}

std::wstring PendingText()
{
    bool present = false;
    const std::string data = ReadPending(present);
    return LowerCase(std::wstring(reinterpret_cast<const wchar_t*>(data.data()), data.size() / sizeof(wchar_t)));
}

// A folder in the temporary folder with files, a sub-folder, the
// uninstaller and (optionally) its header copy naming kProduct, and a
// user's file beside it; the dialog is the uninstall run that "/file" names
// that uninstaller for.  The folders, the entry and the restart list are
// put back afterwards.
class UninstallWork : public ::testing::Test
{
protected:
    static constexpr const char* kProduct = "Dazad Unit Uninstall";

    UninstallWork()
    {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        root = std::wstring(temp) + L"dazad-uninstall-" + std::to_wstring(GetCurrentProcessId());
        folder = root + L"\\Rillvane";
        RemoveTree(root);
        CreateDirectoryW(root.c_str(), nullptr);
        beside = root + L"\\notes.txt";
        WriteFile(beside, "mine");
        CreateDirectoryW(folder.c_str(), nullptr);
        CreateDirectoryW((folder + L"\\photos").c_str(), nullptr);
        WriteFile(folder + L"\\document.txt", "mine");
        WriteFile(folder + L"\\photos\\one.jpg", "photo");
        uninstaller = folder + L"\\uninstall.exe";
        WriteFile(uninstaller, "MZ");
        dialog.strSetupFile = uninstaller;
        savedPending = ReadPending(hadPending);
        DeleteUninstallKey(kProduct);
    }

    ~UninstallWork() override
    {
        SetCurrentDirectoryW(L"C:\\");
        RemoveTree(root);
        DeleteUninstallKey(kProduct);
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
            return;
        if (hadPending)
            RegSetValueExW(key, kPendingValue, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(savedPending.data()),
                           static_cast<DWORD>(savedPending.size()));
        else
            RegDeleteValueW(key, kPendingValue);
        RegCloseKey(key);
    }

    static void RemoveTree(const std::wstring& path)
    {
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = data.cFileName;
                if (name == L"." || name == L"..")
                    continue;
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveTree(path + L"\\" + name);
                else
                    DeleteFileW((path + L"\\" + name).c_str());
            } while (FindNextFileW(find, &data));
            FindClose(find);
        }
        RemoveDirectoryW(path.c_str());
    }

    // The folder as an install of the product leaves it: the product's files
    // and sub-folders beside the uninstaller, nothing of the user's.
    void LayOutInstall()
    {
        RemoveTree(folder);
        CreateDirectoryW(folder.c_str(), nullptr);
        CreateDirectoryW((folder + L"\\plugins").c_str(), nullptr);
        CreateDirectoryW((folder + L"\\plugins\\dazad").c_str(), nullptr);
        WriteFile(folder + L"\\readme.txt", "readme");
        WriteFile(folder + L"\\plugins\\dazad\\dazad.dat", "data");
        WriteFile(uninstaller, "MZ");
    }

    // The header copy beside the uninstaller, as the dialog read it at its
    // initialisation.
    void PlaceHeaderCopy()
    {
        std::strcpy(reinterpret_cast<char*>(dialog.packageHeader.bytes + PackageHeader::kProductName), kProduct);
        ASSERT_EQ(WritePackageHeaderFile((uninstaller + L".bin").c_str(), dialog.packageHeader), S_OK);
    }

    void RegisterEntry(const std::wstring& location)
    {
        ASSERT_EQ(SetUninstallString(kProduct, "InstallLocation", WideToAnsi(location)), 1);
        ASSERT_EQ(SetUninstallString(kProduct, "DisplayName", kProduct), 1);
    }

    // The uninstall judged with the options of a command line (the program
    // path first); the folder is held until the verdict goes.
    UninstallVerdict Check(const std::vector<std::wstring>& args)
    {
        OptionsFromArgs options(args);
        UninstallTarget target;
        return dialog.CheckUninstallTarget(target);
    }

    // The install folder deleted as the work deletes it: held first.
    bool DeleteHeldFolder()
    {
        UninstallTarget target;
        EXPECT_TRUE(HoldUninstallTarget(uninstaller, target));
        return dialog.DeleteInstallFolder(target);
    }

    // A user's folder beside the install: documents, photos and a backup of
    // the uninstaller with its header copy.
    std::wstring UserFolder(const std::wstring& name)
    {
        const std::wstring user = root + L"\\" + name;
        CreateDirectoryW(user.c_str(), nullptr);
        CreateDirectoryW((user + L"\\photos").c_str(), nullptr);
        WriteFile(user + L"\\document.txt", "mine");
        WriteFile(user + L"\\photos\\one.jpg", "photo");
        CopyFileW(uninstaller.c_str(), (user + L"\\uninstall.exe").c_str(), FALSE);
        CopyFileW((uninstaller + L".bin").c_str(), (user + L"\\uninstall.exe.bin").c_str(), FALSE);
        return user;
    }

    void ExpectUserFolderKept(const std::wstring& user)
    {
        for (const wchar_t* name : {L"document.txt", L"photos\\one.jpg", L"uninstall.exe", L"uninstall.exe.bin"})
            EXPECT_TRUE(Exists(user + L"\\" + name)) << WideToAnsi(user + L"\\" + name);
    }

    // The install as the product's install leaves it, with its entry.
    void Install()
    {
        LayOutInstall();
        PlaceHeaderCopy();
        RegisterEntry(folder);
    }

    bool EntryExists()
    {
        DWORD unused = 0;
        return GetUninstallDWORD(kProduct, "NoSuchValue", unused) == 1;
    }

    // Everything the user had in the folder is still there.
    void ExpectUntouched()
    {
        EXPECT_TRUE(Exists(folder + L"\\document.txt"));
        EXPECT_TRUE(Exists(folder + L"\\photos\\one.jpg"));
        EXPECT_TRUE(Exists(uninstaller));
    }

    void ExpectFailed()
    {
        EXPECT_EQ(dialog.bUninstallFailed, 1);
        EXPECT_EQ(dialog.bUninstallDone, 0);
        EXPECT_TRUE(LogRecorder::Contains("Uninstall work FAILED."));
        EXPECT_FALSE(LogRecorder::Contains("Uninstall work SUCCEE."));
    }

    std::wstring root;
    std::wstring folder;
    std::wstring beside;
    std::wstring uninstaller;
    RillvaneDazadSetupDlg dialog;
    std::string savedPending;
    bool hadPending = false;
};

TEST_F(UninstallWork, OnlyTheEntrysInstallFolderWithItsHeaderCopyMayGo)
{
    const std::vector<std::wstring> args = {L"setup.exe", L"/uninstall", L"/file" + uninstaller, L"/very_silent"};
    UninstallVerdict verdict = Check(args);
    EXPECT_FALSE(verdict.allowed);
    EXPECT_EQ(verdict.error, "HeaderCopyError");
    EXPECT_EQ(verdict.reason.find("no header copy beside the uninstaller"), 0u) << verdict.reason;

    PlaceHeaderCopy();
    verdict = Check(args);
    EXPECT_EQ(verdict.error, "NotInstallFolderError") << "no entry yet";

    RegisterEntry(L"C:\\Program Files\\Tarnix\\Rillvane");
    verdict = Check(args);
    EXPECT_EQ(verdict.error, "NotInstallFolderError");
    EXPECT_NE(verdict.reason.find("is not the install location"), std::string::npos) << verdict.reason;

    // The entry may name the folder with a trailing separator and in
    // another case.
    std::wstring location = folder + L"\\";
    CharUpperBuffW(&location[0], static_cast<DWORD>(location.size()));
    RegisterEntry(location);
    EXPECT_TRUE(Check(args).allowed);

    verdict = Check({L"setup.exe", L"/uninstall", L"/very_silent"});
    EXPECT_FALSE(verdict.allowed);
    EXPECT_EQ(verdict.error, "NoUninstallerError");
    DeleteFileW(uninstaller.c_str());
    EXPECT_EQ(Check(args).error, "NoUninstallerError");
}

TEST_F(UninstallWork, ARefusedUninstallStopsAndDeletesNothingAndFails)
{
    PlaceHeaderCopy();
    RegisterEntry(L"C:\\Program Files\\Tarnix\\Rillvane");
    LogRecorder log;
    // This process's command line names no uninstaller: refused.
    dialog.UninstallWork();

    ExpectUntouched();
    EXPECT_TRUE(Exists(uninstaller + L".bin"));
    EXPECT_TRUE(EntryExists());
    ExpectFailed();
    EXPECT_TRUE(LogRecorder::Contains("Refuse to uninstall: "));
    EXPECT_FALSE(LogRecorder::Contains("Begin delete file."));
    EXPECT_FALSE(LogRecorder::Contains("Uninstall Path"));
    EXPECT_FALSE(LogRecorder::Contains("End DeleteUninstallItem."));
    EXPECT_EQ(dialog.bFromStore, 0);
}

// The folder is held from its drive's root, name by name, from its
// judgement to its deletion.  A folder of the way that cannot be held after
// the command line named the uninstaller (its parent replaced by a link
// meanwhile, or held open by another program to rename it) refuses the
// uninstall before anything is stopped, run or deleted.
TEST_F(UninstallWork, AnInstallFolderThatCannotBeHeldStopsAndDeletesNothing)
{
    const std::wstring parent = root;
    const std::wstring moved = root + L" moved";
    const struct {
        const char* what;
        std::function<std::function<void()>()> block; // blocks the hold; returns what unblocks it
        const char* reason;
    } kCases[] = {
        {"a parent replaced by a link",
         [&] {
             const bool swapped = MoveFileW(parent.c_str(), moved.c_str()) && unixlinks::MakeUnixLink(parent, moved);
             EXPECT_TRUE(swapped);
             return std::function<void()>([&] {
                 unixlinks::RemoveUnixLink(parent);
                 MoveFileW(moved.c_str(), parent.c_str());
             });
         },
         ") cannot be held: it is reached through a link."},
        {"a parent held open to be renamed",
         [&] {
             HANDLE renaming = CreateFileW(parent.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
             EXPECT_NE(renaming, INVALID_HANDLE_VALUE);
             return std::function<void()>([renaming] { CloseHandle(renaming); });
         },
         ") cannot be held: error 32"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Install();
        OptionsFromArgs options({L"setup.exe", L"/uninstall", L"/file" + uninstaller, L"/very_silent"});
        dialog.strSetupFile = GetSetupFilePath();
        LogRecorder log;
        const std::function<void()> unblock = c.block();
        dialog.UninstallWork();
        unblock();

        for (const wchar_t* name : {L"readme.txt", L"plugins\\dazad\\dazad.dat", L"uninstall.exe", L"uninstall.exe.bin"})
            EXPECT_TRUE(Exists(folder + L"\\" + name)) << WideToAnsi(name);
        EXPECT_TRUE(Exists(beside));
        EXPECT_TRUE(EntryExists());
        ExpectFailed();
        EXPECT_TRUE(LogRecorder::Contains(c.reason));
        EXPECT_FALSE(LogRecorder::Contains("Uninstall Path"));
        EXPECT_FALSE(LogRecorder::Contains("Begin delete file."));
    }
}

// Which of two uninstallers was meant cannot be told, so neither folder
// goes, in whichever order they are named; the run fails.
TEST_F(UninstallWork, FileValuesThatNameDifferentFilesStopAndDeleteNothing)
{
    Install();
    const std::wstring user = UserFolder(L"UserStuff");
    const std::wstring other = user + L"\\uninstall.exe";
    for (const auto& order : {std::vector<std::wstring>{uninstaller, other}, std::vector<std::wstring>{other, uninstaller}}) {
        SCOPED_TRACE(WideToAnsi(order[0]));
        OptionsFromArgs options({L"setup.exe", L"/uninstall", L"/file" + order[0], L"/file" + order[1]});
        // As the initialisation takes it.
        dialog.strSetupFile = GetSetupFilePath();
        LogRecorder log;
        dialog.UninstallWork();

        ExpectUserFolderKept(user);
        EXPECT_TRUE(Exists(folder + L"\\readme.txt"));
        EXPECT_TRUE(Exists(folder + L"\\plugins\\dazad\\dazad.dat"));
        EXPECT_TRUE(Exists(uninstaller + L".bin"));
        EXPECT_TRUE(EntryExists());
        EXPECT_TRUE(LogRecorder::Contains("Refuse to uninstall: /file names different files ("));
        EXPECT_TRUE(LogRecorder::Contains("Uninstall work FAILED."));
        EXPECT_FALSE(LogRecorder::Contains("Begin delete file."));
        EXPECT_FALSE(LogRecorder::Contains("Uninstall Path"));
    }
}

// Another program of the user tries, just before the deletion, to move a
// folder of the install away and put a link to the user's folder at its
// name.  The install folder was held since its judgement and cannot be
// moved; a folder in it can, and its link is not followed.  Either way the
// user's files stay, and a run that reports success has removed the
// install.
TEST_F(UninstallWork, AFolderSwappedForALinkBeforeTheDeletionKeepsWhatTheLinkLeadsTo)
{
    const struct {
        const char* what;
        const wchar_t* below; // the folder swapped, below the install folder
        bool movable;
        bool removed; // the install goes all the same (Windows also removes a link as itself)
    } kCases[] = {
        {"the install folder", L"", false, true},
        {"a folder in it", L"\\plugins", true, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Install();
        const std::wstring user = UserFolder(L"UserDocs");
        const std::wstring swapped = folder + c.below;
        const std::wstring moved = root + L"\\moved";
        bool linked = false;
        bool wasMoved = false;
        {
            OptionsFromArgs options({L"setup.exe", L"/uninstall", L"/file" + uninstaller});
            LogRecorder log("Begin delete file.", [&] {
                wasMoved = MoveFileW(swapped.c_str(), moved.c_str()) != FALSE;
                linked = wasMoved && unixlinks::MakeUnixLink(swapped, user);
            });
            dialog.UninstallWork();

            EXPECT_EQ(wasMoved, c.movable);
            EXPECT_EQ(linked, c.movable);
            ExpectUserFolderKept(user);
            if (c.removed) {
                EXPECT_TRUE(LogRecorder::Contains("Uninstall work SUCCEE."));
            }
            if (LogRecorder::Contains("Uninstall work SUCCEE.")) {
                EXPECT_FALSE(Exists(uninstaller));
                EXPECT_FALSE(EntryExists());
            } else {
                EXPECT_TRUE(Exists(uninstaller));
                EXPECT_TRUE(EntryExists());
            }
        }
        if (linked)
            unixlinks::RemoveUnixLink(swapped);
        RemoveTree(moved);
        RemoveTree(user);
    }
}

TEST_F(UninstallWork, TheInstallFolderGoesWhole)
{
    LayOutInstall();
    PlaceHeaderCopy();
    EXPECT_TRUE(DeleteHeldFolder());
    EXPECT_FALSE(Exists(folder));
    EXPECT_TRUE(Exists(beside));
}

// Once the uninstaller and its header copy are gone an entry would name
// nothing: the product counts as removed, whatever keeps the folder itself.
TEST_F(UninstallWork, WhatAppearsAfterTheUninstallerWentStaysAndTheProductIsRemoved)
{
    LayOutInstall();
    PlaceHeaderCopy();
    const std::wstring arrived = folder + L"\\arrived.txt";
    LogRecorder log("The uninstaller in the install folder", [&] { WriteFile(arrived, "mine"); });
    EXPECT_TRUE(DeleteHeldFolder());

    EXPECT_TRUE(Exists(arrived));
    EXPECT_FALSE(Exists(uninstaller));
    EXPECT_FALSE(Exists(uninstaller + L".bin"));
    EXPECT_FALSE(Exists(folder + L"\\plugins"));
    EXPECT_TRUE(Exists(beside));
    EXPECT_TRUE(LogRecorder::Contains("stays: it holds what appeared while it was deleted (arrived.txt)"));
}

TEST_F(UninstallWork, AnEmptyFolderThatCannotGoEvenAtTheNextRestartStaysAndTheProductIsRemoved)
{
    LayOutInstall();
    PlaceHeaderCopy();
    // The folder is another program's current folder, and the restart list
    // is one the system cannot add to (a value of another type).
    ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));
    const wchar_t spoilt[] = L"spoilt";
    ASSERT_EQ(RegSetKeyValueA(HKEY_LOCAL_MACHINE, kSessionManager, "PendingFileRenameOperations", REG_SZ, spoilt,
                              sizeof(spoilt)),
              ERROR_SUCCESS);
    LogRecorder log;
    EXPECT_TRUE(DeleteHeldFolder());

    EXPECT_TRUE(Exists(folder));
    EXPECT_FALSE(Exists(uninstaller));
    EXPECT_FALSE(Exists(uninstaller + L".bin"));
    EXPECT_TRUE(Exists(beside));
    EXPECT_TRUE(LogRecorder::Contains("could not be scheduled for removal at the next restart"));
}

TEST_F(UninstallWork, AHeldFileKeepsTheUninstallerAndItsHeaderCopy)
{
    PlaceHeaderCopy();
    const std::wstring held = folder + L"\\photos\\one.jpg";
    HANDLE handle = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    LogRecorder log;
    EXPECT_FALSE(DeleteHeldFolder());
    CloseHandle(handle);

    EXPECT_FALSE(Exists(folder + L"\\document.txt"));
    EXPECT_TRUE(Exists(held));
    EXPECT_TRUE(Exists(uninstaller));
    EXPECT_TRUE(Exists(uninstaller + L".bin"));
    EXPECT_TRUE(LogRecorder::Contains("one.jpg"));
}

TEST_F(UninstallWork, AnEmptyFolderInUseIsRemovedAtTheNextRestart)
{
    PlaceHeaderCopy();
    // Another program's current folder cannot be removed now; this process
    // stands in for it.
    ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));
    LogRecorder log;
    EXPECT_TRUE(DeleteHeldFolder());

    EXPECT_TRUE(Exists(folder)) << "the folder itself waits for the restart";
    EXPECT_FALSE(Exists(uninstaller));
    EXPECT_FALSE(Exists(uninstaller + L".bin"));
    EXPECT_NE(PendingText().find(LowerCase(folder)), std::wstring::npos);
    EXPECT_TRUE(LogRecorder::Contains("it is removed at the next restart"));
}

// A silent uninstall on a dialog window of this thread (the real run's
// window is a dialog box) whose worker, as the real one does at its end,
// closes the dialog itself: here once a close on the window's own thread (a
// click on Finish, a close message from outside) has begun and waits for
// the worker.
class SelfClosingUninstall : public RillvaneDazadSetupDlg
{
public:
    SelfClosingUninstall()
    {
        // No controls, no menu, no class of its own, no title.
        struct EmptyDialog
        {
            DLGTEMPLATE dialog;
            WORD menu, windowClass, title;
        };
        alignas(4) static const EmptyDialog kTemplate = {{WS_POPUP, 0, 0, 0, 0, 100, 100}, 0, 0, 0};
        m_hWnd = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), &kTemplate.dialog, nullptr, &Ignore, 0);
    }
    ~SelfClosingUninstall() override
    {
        // The worker never outlives the object it works on.
        if (hUninstallThread)
            WaitForSingleObject(hUninstallThread, 2 * kCloseDeadlineMs);
        DestroyWindow(m_hWnd);
        ResetCloseDeadline();
    }

    void UninstallWork() override
    {
        while (!bStop)
            Sleep(5);
        OnCloseRequest();
    }

private:
    static INT_PTR CALLBACK Ignore(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
};

TEST(UninstallClose, AWindowCloseWaitsForTheWorkerThatClosesTheWindowToo)
{
    OptionsFromArgs options({L"setup.exe", L"/uninstall", L"/silent"});
    LogRecorder log;
    SelfClosingUninstall dialog;
    ASSERT_NE(dialog.GetHwnd(), nullptr);
    dialog.StartUninstallWorker();
    ASSERT_NE(dialog.hUninstallThread, nullptr);

    EXPECT_EQ(dialog.OnCloseRequest(), 0);
    // The worker's own close hid and ended the window from the worker's
    // thread; the waiting close let that through and ended after it.
    EXPECT_EQ(WaitForSingleObject(dialog.hUninstallThread, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_TRUE(LogRecorder::Contains("Waiting for the uninstall worker to finish."));
    EXPECT_FALSE(LogRecorder::Contains("The worker is still running"));
    EXPECT_FALSE(LogRecorder::Contains("did not finish before the close deadline"));
}

} // namespace
