#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/TextConv.h"
#include "setup/CreatedFolders.h"
#include "setup/InstallFolder.h"
#include "setup/InstallJournal.h"
#include "setup/InstallTakeBack.h"
#include "setup/ReplacedFiles.h"
#include "../foundation/ScratchFolder.h"
#include "../package/PackageTestSupport.h"
#include "../support/UnixLinks.h"

// The files of an earlier install that the package step replaces: moved
// aside below the install folder by their own paths, put back after a
// failure, removed after a success; never anything from beside the folder.

namespace {

const std::wstring kAside = L"InstallerTemp\\0123456789ABCDEF0123456789ABCDEF";

using Links = std::vector<std::unique_ptr<unixlinks::ScopedUnixLink>>;

bool LinkAt(Links& links, const std::wstring& at, const std::wstring& target)
{
    links.push_back(std::make_unique<unixlinks::ScopedUnixLink>(at, target));
    return links.back()->Made();
}

void PlantFile(const std::wstring& path, const std::string& text)
{
    CreateDirectoryTree(path.substr(0, path.find_last_of(L'\\')));
    WriteWholeFile(path, text);
}

std::string ReadWhole(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<none>";
    std::string text(4096, '\0');
    DWORD read = 0;
    ReadFile(file, &text[0], static_cast<DWORD>(text.size()), &read, nullptr);
    CloseHandle(file);
    text.resize(read);
    return text;
}

// An earlier install: files of one leaf name in several folders, and a name
// whose case the package spells otherwise.
std::map<std::wstring, std::string> PlantEarlierInstall(const std::wstring& folder)
{
    const std::map<std::wstring, std::string> files = {
        {L"readme.txt", "top readme 1.0"},
        {L"data\\readme.txt", "data readme 1.0"},
        {L"data\\deep\\readme.txt", "deep readme 1.0"},
        {L"data\\Core.DLL", "core 1.0"},
    };
    for (const auto& file : files)
        PlantFile(folder + L"\\" + file.first, file.second);
    return files;
}

// How the engine names the files it replaces: plain, with forward
// slashes, as a device path, in another case.
const std::vector<std::wstring> kReplacedAs = {
    L"%F\\readme.txt",
    L"%F/data/readme.txt",
    L"\\\\?\\%F\\data\\deep\\readme.txt",
    L"%F\\data\\core.dll",
};

std::wstring Spelled(const std::wstring& pattern, const std::wstring& folder)
{
    std::wstring path = pattern;
    path.replace(path.find(L"%F"), 2, folder);
    return path;
}

// The package step at one name: the earlier file handed over, a new one
// written in its place.
void ReplaceAsThePackage(ReplacedFiles& replaced, const std::wstring& path)
{
    ASSERT_TRUE(replaced.MoveAside(path)) << WideToAnsi(path) << " error " << GetLastError();
    EXPECT_FALSE(PathExists(path)) << WideToAnsi(path);
    WriteWholeFile(path, "2.0");
}

class ReplacedFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = root / L"Rillvane";
        earlier = PlantEarlierInstall(folder);
        PlantFile(root / L"mine.txt", "the user's");
        BeginRun();
    }

    // Begun as the install begins it, from the folder's hold; the hold is
    // let go at once, so that a case may change the folder.
    void BeginRun()
    {
        CreatedFolders made;
        ASSERT_TRUE(made.Create(folder + L"\\" + kAside));
        InstallFolder held;
        held.Name(folder);
        ASSERT_EQ(held.Hold(), "");
        replaced.Begin(held, kAside, made);
    }

    ScratchFolder root{L"replaced"};
    std::wstring folder;
    std::map<std::wstring, std::string> earlier;
    ReplacedFiles replaced;
};

} // namespace

TEST_F(ReplacedFilesTest, AFailedInstallGetsEveryFileBackByItsOwnPath)
{
    for (const std::wstring& pattern : kReplacedAs)
        ReplaceAsThePackage(replaced, Spelled(pattern, folder));
    EXPECT_EQ(replaced.Count(), kReplacedAs.size());
    // The take-back removes what the step wrote, then they go back.
    for (const std::wstring& pattern : kReplacedAs)
        ASSERT_TRUE(DeleteFileW(Spelled(pattern, folder).c_str()));

    std::vector<std::wstring> notBack;
    EXPECT_TRUE(replaced.PutBack(notBack));

    EXPECT_TRUE(notBack.empty());
    EXPECT_EQ(packagetest::Tree(folder), earlier) << "a file lost, mixed up with another of its name, or renamed";
    EXPECT_FALSE(PathExists(folder + L"\\InstallerTemp")) << "the aside folder and the folder made for it stay";
    EXPECT_EQ(ReadWhole(root / L"mine.txt"), "the user's");
    EXPECT_EQ(replaced.Count(), 0u);
}

TEST_F(ReplacedFilesTest, ASuccessfulInstallRemovesOnlyWhatItMovedAside)
{
    for (const std::wstring& pattern : kReplacedAs)
        ReplaceAsThePackage(replaced, Spelled(pattern, folder));
    // The same name replaced twice in one step: the second file is the
    // step's own, and the earlier one stays aside.
    ReplaceAsThePackage(replaced, folder + L"\\readme.txt");
    EXPECT_EQ(replaced.Count(), kReplacedAs.size());

    std::vector<std::wstring> atRestart;
    replaced.Discard(atRestart);

    EXPECT_TRUE(atRestart.empty());
    // The new files as the package spells them.
    const std::map<std::wstring, std::string> updated = {
        {L"readme.txt", "2.0"},
        {L"data\\readme.txt", "2.0"},
        {L"data\\deep\\readme.txt", "2.0"},
        {L"data\\core.dll", "2.0"},
    };
    EXPECT_EQ(packagetest::Tree(folder), updated);
    EXPECT_FALSE(PathExists(folder + L"\\" + kAside));
    EXPECT_TRUE(IsFolder(folder + L"\\InstallerTemp")) << "every install keeps its aside folder's parent";
    EXPECT_EQ(ReadWhole(root / L"mine.txt"), "the user's");
}

// However many files of one folder go aside, a folder aside holds a few of
// them (a move into a folder, and a delete from it, search the folder by
// name), and each one still goes back to its own name, or goes.
TEST_F(ReplacedFilesTest, ManyFilesOfOneFolderGoAsideInSmallFoldersAndComeBackOrGo)
{
    constexpr int kFiles = 250;
    const auto name = [](int i) { return L"many\\File " + std::to_wstring(i) + L".txt"; };
    for (int i = 0; i < kFiles; ++i)
        PlantFile(folder + L"\\" + name(i), "1.0 of " + std::to_string(i));
    const std::map<std::wstring, std::string> before = packagetest::Tree(folder);

    for (const bool succeeded : {false, true}) {
        SCOPED_TRACE(succeeded ? "a successful install" : "a failed install");
        BeginRun();
        for (int i = 0; i < kFiles; ++i)
            ReplaceAsThePackage(replaced, folder + L"\\" + name(i));
        std::map<std::wstring, size_t> byFolder;
        for (const auto& file : packagetest::Tree(folder + L"\\" + kAside))
            ++byFolder[file.first.substr(0, file.first.find_last_of(L'\\'))];
        size_t aside = 0;
        for (const auto& inFolder : byFolder) {
            EXPECT_LE(inFolder.second, 100u) << WideToAnsi(inFolder.first);
            aside += inFolder.second;
        }
        EXPECT_EQ(aside, static_cast<size_t>(kFiles));
        if (succeeded) {
            std::vector<std::wstring> atRestart;
            replaced.Discard(atRestart);
            EXPECT_TRUE(atRestart.empty());
            EXPECT_FALSE(PathExists(folder + L"\\" + kAside));
            EXPECT_EQ(ReadWhole(folder + L"\\" + name(kFiles - 1)), "2.0");
        } else {
            for (int i = 0; i < kFiles; ++i)
                ASSERT_TRUE(DeleteFileW((folder + L"\\" + name(i)).c_str()));
            std::vector<std::wstring> notBack;
            EXPECT_TRUE(replaced.PutBack(notBack));
            EXPECT_TRUE(notBack.empty());
            EXPECT_EQ(packagetest::Tree(folder), before);
        }
    }
}

// A cut-off run of the release before this layout moved each file to its
// own path straight below the aside folder: the next run still finds each
// one there, by the journal's move entries that name no place aside.
TEST_F(ReplacedFilesTest, AnEarlierReleasesCutOffRunIsFinishedFromItsOwnLayout)
{
    PlantFile(folder + L"\\" + kAside + L"\\data\\readme.txt", "data readme 1.0");
    PlantFile(folder + L"\\" + kAside + L"\\readme.txt", "top readme 1.0");
    DeleteFileW((folder + L"\\data\\readme.txt").c_str());
    DeleteFileW((folder + L"\\readme.txt").c_str());
    InstallJournalRecord record;
    for (const wchar_t* below : {L"readme.txt", L"data\\readme.txt"}) {
        InstallJournalEntry entry;
        entry.kind = InstallJournalKind::Moved;
        entry.below = below;
        record.entries.push_back(entry);
    }
    replaced.Rebuild(record);

    std::vector<std::wstring> notBack;
    EXPECT_TRUE(replaced.PutBack(notBack));
    EXPECT_TRUE(notBack.empty());
    EXPECT_EQ(packagetest::Tree(folder), earlier);
}

// What stood at a name goes back as it was after a failure, and goes for
// good after a success: an empty folder where the package has a file, and a
// file whose folder someone removed meanwhile.
TEST_F(ReplacedFilesTest, WhatStoodAtANameGoesBackAsItWasOrGoes)
{
    const std::wstring note = folder + L"\\data\\deep\\note.txt";
    const std::wstring deepReadme = folder + L"\\data\\deep\\readme.txt";
    const auto emptyFolderAtNote = [&] { return IsFolder(note) || CreateDirectoryW(note.c_str(), nullptr) != FALSE; };
    const struct {
        const char* name;
        std::function<bool()> prepare; // what stands at the name before the step
        std::wstring path;
        bool succeeds;
        std::function<void()> beforeTheEnd;
        std::function<bool()> asItWas;
    } kCases[] = {
        {"a file whose folder someone removed before the put-back", [] { return true; }, deepReadme, false,
         [&] {
             // Once the step has let go of its folders.
             replaced.EndOfStep();
             ASSERT_TRUE(DeleteFileW(deepReadme.c_str()));
             ASSERT_TRUE(RemoveDirectoryW((folder + L"\\data\\deep").c_str()));
         },
         [&] { return ReadWhole(deepReadme) == "deep readme 1.0"; }},
        {"an empty folder at a file's name, the install failed", emptyFolderAtNote, note, false,
         [&] { ASSERT_TRUE(DeleteFileW(note.c_str())); },
         [&] { return IsFolder(note) && packagetest::Tree(note).empty(); }},
        {"an empty folder at a file's name, the install succeeded", emptyFolderAtNote, note, true, [] {},
         [&] { return ReadWhole(note) == "2.0"; }},
    };
    bool first = true;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        if (!first)
            BeginRun();
        first = false;
        ASSERT_TRUE(c.prepare());
        ReplaceAsThePackage(replaced, c.path);
        c.beforeTheEnd();

        if (c.succeeds) {
            std::vector<std::wstring> atRestart;
            replaced.Discard(atRestart);
            EXPECT_TRUE(atRestart.empty());
            EXPECT_FALSE(PathExists(folder + L"\\" + kAside));
        } else {
            std::vector<std::wstring> notBack;
            EXPECT_TRUE(replaced.PutBack(notBack));
            EXPECT_TRUE(notBack.empty());
            EXPECT_FALSE(PathExists(folder + L"\\InstallerTemp"));
        }
        EXPECT_TRUE(c.asItWas());
        EXPECT_EQ(ReadWhole(root / L"mine.txt"), "the user's");
    }
}

TEST_F(ReplacedFilesTest, AFileThatCannotGoBackStaysAsideWithItsFolder)
{
    ReplaceAsThePackage(replaced, folder + L"\\data\\readme.txt");
    ReplaceAsThePackage(replaced, folder + L"\\readme.txt");
    // The new data\readme.txt could not be taken back (someone holds it).
    ASSERT_TRUE(DeleteFileW((folder + L"\\readme.txt").c_str()));

    std::vector<std::wstring> notBack;
    EXPECT_FALSE(replaced.PutBack(notBack));

    EXPECT_EQ(notBack, std::vector<std::wstring>{L"data\\readme.txt"});
    EXPECT_EQ(ReadWhole(folder + L"\\readme.txt"), "top readme 1.0");
    EXPECT_EQ(ReadWhole(folder + L"\\data\\readme.txt"), "2.0");
    EXPECT_EQ(ReadWhole(folder + L"\\" + kAside + L"\\0\\data\\readme.txt"), "data readme 1.0");
}

TEST_F(ReplacedFilesTest, AFileThatCannotBeMovedIsRefusedAndStays)
{
    Links links;
    const std::wstring users = root / L"users";
    PlantFile(users + L"\\data\\readme.txt", "the user's readme");
    PlantFile(root / L"Rillvane2\\readme.txt", "beside");

    // (case, what is done first, the path handed over, the file that must
    // stay as it is, its content)
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::wstring path;
        std::wstring stays;
        std::string content;
    };
    HANDLE held = INVALID_HANDLE_VALUE;
    const Case cases[] = {
        {"held-open-without-sharing",
         [&] {
             held = CreateFileW((folder + L"\\data\\Core.DLL").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                                nullptr);
             ASSERT_NE(held, INVALID_HANDLE_VALUE);
         },
         folder + L"\\data\\Core.DLL", folder + L"\\data\\Core.DLL", "core 1.0"},
        {"beside-the-folder", [] {}, root / L"Rillvane2\\readme.txt", root / L"Rillvane2\\readme.txt", "beside"},
        {"in-the-aside-folder", [&] { PlantFile(folder + L"\\" + kAside + L"\\x.txt", "aside"); },
         folder + L"\\" + kAside + L"\\x.txt", folder + L"\\" + kAside + L"\\x.txt", "aside"},
        {"through-a-folder-now-a-link",
         [&] {
             // The folder of the latest move is held: it cannot be renamed
             // away meanwhile, only once the step has let it go.
             EXPECT_FALSE(MoveFileW((folder + L"\\data").c_str(), (root / L"data was").c_str()));
             replaced.EndOfStep();
             ASSERT_TRUE(MoveFileW((folder + L"\\data").c_str(), (root / L"data was").c_str()));
             ASSERT_TRUE(LinkAt(links, folder + L"\\data", users + L"\\data"));
         },
         folder + L"\\data\\readme.txt", users + L"\\data\\readme.txt", "the user's readme"},
        // (Moved by its path, the file the link leads to went aside, and
        // a successful install deleted it.)
        {"a-link-at-the-name",
         [&] {
             PlantFile(users + L"\\linked.txt", "the user's linked file");
             ASSERT_TRUE(LinkAt(links, folder + L"\\linked.txt", users + L"\\linked.txt"));
         },
         folder + L"\\linked.txt", users + L"\\linked.txt", "the user's linked file"},
    };
    for (const Case& c : cases) {
        c.prepare();
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(replaced.MoveAside(c.path)) << c.name;
        EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << c.name;
        if (held != INVALID_HANDLE_VALUE) {
            CloseHandle(held);
            held = INVALID_HANDLE_VALUE;
        }
        EXPECT_EQ(ReadWhole(c.stays), c.content) << c.name;
    }
    EXPECT_EQ(replaced.Count(), 0u);
    std::vector<std::wstring> atRestart;
    replaced.Discard(atRestart);
    EXPECT_EQ(ReadWhole(users + L"\\data\\readme.txt"), "the user's readme");
    EXPECT_EQ(ReadWhole(users + L"\\linked.txt"), "the user's linked file");
}

// A package may name one file twice, or two names that are one here: the
// file at the name is then the step's own, which it replaces as any
// install replaces a file, and only an earlier install's file goes aside
// to come back after a failure.  Whether it is the step's own is told by
// the record of what the step wrote, never by the name alone.
TEST_F(ReplacedFilesTest, AFileTheStepWroteItselfIsDeletedNeverMovedAside)
{
    InstallTakeBack takeBack;
    CreatedFolders nothingMade;
    InstallFolder held;
    held.Name(folder);
    ASSERT_EQ(held.Hold(), "");
    takeBack.Record(held, nothingMade);
    replaced.AskWrittenBy(&takeBack);
    // The step writes a file, as the engine writes it: told while its
    // handle is open.
    const auto writeAsTheStep = [&](const std::wstring& below, const char* text) {
        const std::wstring path = folder + L"\\" + below;
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << WideToAnsi(below);
        takeBack.OnFileCreated(path, file);
        DWORD written = 0;
        WriteFile(file, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
        takeBack.OnFileWritten(path, file);
        CloseHandle(file);
    };

    // (case, the name the step writes first, what happens then, the name
    // replaced, whether the file there goes aside)
    struct Case {
        const char* name;
        std::wstring written;
        std::function<void()> meanwhile;
        std::wstring replacedAs;
        bool aside;
    };
    const Case cases[] = {
        {"a new name written twice", L"d1.txt", [] {}, L"d1.txt", false},
        {"two names that are one", L"data\\Case.TXT", [] {}, L"data\\case.txt", false},
        {"someone else's file at the name since", L"d2.txt",
         [&] {
             ASSERT_TRUE(DeleteFileW((folder + L"\\d2.txt").c_str()));
             PlantFile(folder + L"\\d2.txt", "the user's");
         },
         L"d2.txt", true},
    };
    size_t aside = 0;
    for (const Case& c : cases) {
        writeAsTheStep(c.written, "first copy");
        c.meanwhile();
        ReplaceAsThePackage(replaced, folder + L"\\" + c.replacedAs);
        aside += c.aside ? 1 : 0;
        EXPECT_EQ(replaced.Count(), aside) << c.name;
    }
    for (const Case& c : cases)
        ASSERT_TRUE(DeleteFileW((folder + L"\\" + c.replacedAs).c_str())) << c.name;

    std::vector<std::wstring> notBack;
    EXPECT_TRUE(replaced.PutBack(notBack));

    std::map<std::wstring, std::string> expected = earlier;
    expected[L"d2.txt"] = "the user's";
    EXPECT_EQ(packagetest::Tree(folder), expected) << "a copy the step wrote came back, or a user's file was lost";
}

TEST(ReplacedFiles, NothingIsMovedBeforeARunBeginsFromAHeldFolder)
{
    ScratchFolder root(L"replaced_unbegun");
    PlantFile(root / L"readme.txt", "1.0");
    ReplacedFiles replaced;
    EXPECT_FALSE(replaced.MoveAside(root / L"readme.txt"));
    EXPECT_EQ(ReadWhole(root / L"readme.txt"), "1.0");
    std::vector<std::wstring> notBack;
    EXPECT_TRUE(replaced.PutBack(notBack));

    // A folder only named, not held, is not known to be the one named.
    InstallFolder named;
    named.Name(root.Path());
    CreatedFolders made;
    ASSERT_TRUE(made.Create(root / kAside));
    replaced.Begin(named, kAside, made);
    EXPECT_FALSE(replaced.MoveAside(root / L"readme.txt"));
    EXPECT_EQ(ReadWhole(root / L"readme.txt"), "1.0");
}
