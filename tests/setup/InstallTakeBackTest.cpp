#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/TextConv.h"
#include "foundation/libhelmkit/HelmScopedHandle.h"
#include "setup/CreatedFolders.h"
#include "setup/InstallFolder.h"
#include "setup/InstallTakeBack.h"
#include "../foundation/ScratchFolder.h"
#include "../support/UnixLinks.h"

namespace {

using Links = std::vector<std::unique_ptr<unixlinks::ScopedUnixLink>>;

bool LinkAt(Links& links, const std::wstring& at, const std::wstring& target)
{
    links.push_back(std::make_unique<unixlinks::ScopedUnixLink>(at, target));
    return links.back()->Made();
}

// A file with its folders, put there by someone else than the install.
void PlantFile(const std::wstring& path, const char* text = "data")
{
    const size_t cut = path.find_last_of(L'\\');
    CreateDirectoryTree(path.substr(0, cut));
    WriteWholeFile(path, text);
}

// A file written as the package step writes it: each missing folder made
// and told, the file created and told while its handle, open for writing
// only, is open, and told again once written, before the handle closes.
bool WriteAsThePackage(InstallTakeBack& takeBack, const std::wstring& folder, const std::wstring& below)
{
    std::wstring path = folder;
    for (size_t start = 0, cut; (cut = below.find(L'\\', start)) != std::wstring::npos; start = cut + 1) {
        path += L"\\" + below.substr(start, cut - start);
        if (CreateDirectoryW(path.c_str(), nullptr))
            takeBack.OnFolderMade(path);
    }
    path = folder + L"\\" + below;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    takeBack.OnFileCreated(path, file);
    DWORD written = 0;
    const bool ok = WriteFile(file, "package", 7, &written, nullptr) && written == 7;
    takeBack.OnFileWritten(path, file);
    CloseHandle(file);
    return ok;
}

// Recorded as the install's check records it, from the folder's hold; the
// hold is let go at once, so that a case may change the folder afterwards.
void RecordFromHold(InstallTakeBack& takeBack, const std::wstring& folder, CreatedFolders& made)
{
    InstallFolder held;
    held.Name(folder);
    ASSERT_EQ(held.Hold(), "") << WideToAnsi(folder);
    takeBack.Record(held, made);
}

std::string Narrow(const std::wstring& text)
{
    return WideToAnsi(text);
}

} // namespace

// What the package step wrote goes, a read-only file among them, and only
// that: whatever someone else put into the folder meanwhile stays, even at a
// name the package used, and the take-back says whether all it wrote is gone.
TEST(InstallTakeBack, RemovesOnlyWhatThePackageStepWrote)
{
    const struct {
        const char* name;
        // What someone else does while the step runs, in the scratch folder
        // (root) and the install folder (folder).
        std::function<void(InstallTakeBack&, const std::wstring& root, const std::wstring& folder)> meanwhile;
        bool clean;
        std::vector<std::wstring> stays; // below the install folder, or "..\" for beside it
        std::vector<std::wstring> gone;
    } kCases[] = {
        {"nothing else", [](InstallTakeBack&, const std::wstring&, const std::wstring&) {}, true,
         {L"keep\\deeper"}, {L"product.exe", L"bin", L"keep\\deeper\\settings.ini", L"config.ini"}},
        {"a user's file beside the package's",
         [](InstallTakeBack&, const std::wstring&, const std::wstring& folder) {
             PlantFile(folder + L"\\notes.txt", "the user's");
         },
         true, {L"notes.txt"}, {L"product.exe", L"bin"}},
        {"a user's file at a name the package wrote, after it wrote it",
         [](InstallTakeBack&, const std::wstring&, const std::wstring& folder) {
             MoveFileW((folder + L"\\config.ini").c_str(), (folder + L"\\config.was").c_str());
             PlantFile(folder + L"\\config.ini", "the user's");
         },
         false, {L"config.ini"}, {L"product.exe", L"bin"}},
        {"a user's file at a name the package wrote, after its file was deleted",
         [](InstallTakeBack&, const std::wstring&, const std::wstring& folder) {
             // The system may give the new file the deleted one's number.
             DeleteFileW((folder + L"\\config.ini").c_str());
             PlantFile(folder + L"\\config.ini", "the user's");
         },
         false, {L"config.ini"}, {L"product.exe", L"bin"}},
        {"a user's file in a folder the package made",
         [](InstallTakeBack&, const std::wstring&, const std::wstring& folder) {
             PlantFile(folder + L"\\bin\\lib\\mine.txt", "the user's");
         },
         false, {L"bin\\lib\\mine.txt"}, {L"bin\\lib\\product.dll", L"product.exe"}},
        {"a file the package step wrote outside the folder",
         [](InstallTakeBack& takeBack, const std::wstring& root, const std::wstring&) {
             PlantFile(root + L"\\elsewhere.dll", "the user's");
             HANDLE file = CreateFileW((root + L"\\elsewhere.dll").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, 0, nullptr);
             takeBack.OnFileCreated(root + L"\\elsewhere.dll", file);
             CloseHandle(file);
         },
         false, {L"..\\elsewhere.dll"}, {L"product.exe", L"bin"}},
    };
    for (const auto& c : kCases) {
        ScratchFolder root(L"take_back");
        const std::wstring folder = root / L"target";
        CreateDirectoryTree(folder + L"\\keep\\deeper");
        const std::wstring oldAside = folder + L"\\InstallerTemp\\00000000000000000000000000000001";
        PlantFile(oldAside + L"\\leftover.dll");

        InstallTakeBack takeBack;
        CreatedFolders nothingMade;
        RecordFromHold(takeBack, folder, nothingMade);
        ASSERT_TRUE(takeBack.IsRecorded());
        for (const wchar_t* name : {L"product.exe", L"bin\\lib\\product.dll", L"keep\\deeper\\settings.ini",
                                    L"config.ini"})
            ASSERT_TRUE(WriteAsThePackage(takeBack, folder, name)) << c.name;
        SetFileAttributesW((folder + L"\\product.exe").c_str(), FILE_ATTRIBUTE_READONLY);
        c.meanwhile(takeBack, root.Path(), folder);

        EXPECT_EQ(takeBack.Run(), c.clean) << c.name;
        for (const std::wstring& name : c.gone)
            EXPECT_FALSE(PathExists(folder + L"\\" + name)) << c.name << ": " << Narrow(name);
        for (const std::wstring& name : c.stays) {
            const std::wstring path = folder + L"\\" + name;
            EXPECT_TRUE(PathExists(path)) << c.name << ": " << Narrow(name);
            if (!IsFolder(path)) {
                EXPECT_EQ(ReadWholeFile(path), "the user's") << c.name << ": " << Narrow(name);
            }
        }
        EXPECT_TRUE(PathExists(oldAside + L"\\leftover.dll")) << c.name;
    }
}

// A file at a written name is taken back only when it is the file written:
// the same file (its number, which the system may give a new file as soon
// as the written one is deleted), of the size and the write time it had.
// One that differs in any one of them, or that cannot be opened to be told,
// stays, and the take-back says that not all it wrote is gone.
TEST(InstallTakeBack, AFileThatIsNotTheOneWrittenInOneValueStays)
{
    using Held = libhelmkit::ScopedHandle;
    const struct {
        const char* name;
        // Done to config.ini, written at the time given; false when it could
        // not be set up.  A handle that the case keeps open until the
        // take-back has run goes to held.
        std::function<bool(const std::wstring& path, const FILETIME& written, Held& held)> change;
        bool clean;
    } kCases[] = {
        {"nothing", [](const std::wstring&, const FILETIME&, Held&) { return true; }, true},
        {"another file of the same size and write time",
         [](const std::wstring& path, const FILETIME& written, Held&) {
             // Made before the written one goes: it cannot have its number.
             PlantFile(path + L".new", "package");
             const Held file(CreateFileW((path + L".new").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                         0, nullptr));
             return file.IsValid() && SetFileTime(file.Get(), nullptr, nullptr, &written) &&
                    DeleteFileW(path.c_str()) && MoveFileW((path + L".new").c_str(), path.c_str());
         },
         false},
        {"the same file grown, its write time put back",
         [](const std::wstring& path, const FILETIME& written, Held&) {
             const Held file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
             DWORD done = 0;
             return file.IsValid() && SetFilePointer(file.Get(), 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER &&
                    WriteFile(file.Get(), "!", 1, &done, nullptr) && done == 1 &&
                    SetFileTime(file.Get(), nullptr, nullptr, &written);
         },
         false},
        {"the same file of the same size, written a second later",
         [](const std::wstring& path, const FILETIME& written, Held&) {
             ULARGE_INTEGER later = {};
             later.LowPart = written.dwLowDateTime;
             later.HighPart = written.dwHighDateTime;
             later.QuadPart += 10000000ULL;
             const FILETIME time = {later.LowPart, later.HighPart};
             const Held file(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
             return file.IsValid() && SetFileTime(file.Get(), nullptr, nullptr, &time);
         },
         false},
        {"the file written, held open by a program without delete sharing",
         [](const std::wstring& path, const FILETIME&, Held& held) {
             held.Reset(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
             return held.IsValid();
         },
         false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ScratchFolder root(L"take_back_one_value");
        const std::wstring folder = root / L"target";
        CreateDirectoryTree(folder);
        InstallTakeBack takeBack;
        CreatedFolders nothingMade;
        RecordFromHold(takeBack, folder, nothingMade);
        ASSERT_TRUE(WriteAsThePackage(takeBack, folder, L"product.exe"));
        ASSERT_TRUE(WriteAsThePackage(takeBack, folder, L"config.ini"));
        const std::wstring config = folder + L"\\config.ini";
        WIN32_FILE_ATTRIBUTE_DATA written = {};
        ASSERT_TRUE(GetFileAttributesExW(config.c_str(), GetFileExInfoStandard, &written));
        Held held;
        ASSERT_TRUE(c.change(config, written.ftLastWriteTime, held));

        EXPECT_EQ(takeBack.Run(), c.clean);
        EXPECT_EQ(PathExists(config), !c.clean);
        EXPECT_FALSE(PathExists(folder + L"\\product.exe"));
    }
}

// The folders the install wrote into are reached from the install folder
// as it was recorded, never through a link: a folder renamed away, or
// replaced by a link to a user's folder holding files of the package's
// names, is left alone with all in it.
TEST(InstallTakeBack, AFolderThatIsNoLongerTheOneRecordedIsLeftAlone)
{
    const struct {
        const char* name;
        // Done in the scratch folder (root) after the package step wrote;
        // false when it could not be set up.
        std::function<bool(const std::wstring& root, Links& links)> meanwhile;
        std::vector<std::wstring> stays; // below root
        std::vector<std::wstring> gone;  // below root
    } kCases[] = {
        {"the install folder renamed away, another made at its name",
         [](const std::wstring& root, Links&) {
             if (!MoveFileW((root + L"\\base\\made\\one\\two").c_str(), (root + L"\\two_was").c_str()))
                 return false;
             PlantFile(root + L"\\base\\made\\one\\two\\product.dll", "the user's");
             PlantFile(root + L"\\base\\made\\one\\two\\lib\\core.dll", "the user's");
             return true;
         },
         {L"base\\made\\one\\two\\product.dll", L"base\\made\\one\\two\\lib\\core.dll", L"two_was\\product.dll"},
         {}},
        {"the install folder replaced by a link to a user's folder",
         [](const std::wstring& root, Links& links) {
             PlantFile(root + L"\\users\\docs\\product.dll", "the user's");
             PlantFile(root + L"\\users\\docs\\lib\\core.dll", "the user's");
             return MoveFileW((root + L"\\base\\made\\one\\two").c_str(), (root + L"\\two_was").c_str()) &&
                    LinkAt(links, root + L"\\base\\made\\one\\two", root + L"\\users\\docs");
         },
         {L"users\\docs\\product.dll", L"users\\docs\\lib\\core.dll"}, {}},
        {"a made parent replaced by a link to a user's folders of the same names",
         [](const std::wstring& root, Links& links) {
             PlantFile(root + L"\\users\\tree\\one\\two\\product.dll", "the user's");
             PlantFile(root + L"\\users\\tree\\one\\two\\lib\\core.dll", "the user's");
             return MoveFileW((root + L"\\base\\made").c_str(), (root + L"\\made_was").c_str()) &&
                    LinkAt(links, root + L"\\base\\made", root + L"\\users\\tree");
         },
         {L"users\\tree\\one\\two\\product.dll", L"users\\tree\\one\\two\\lib\\core.dll"}, {}},
        {"a folder the package made replaced by a link",
         [](const std::wstring& root, Links& links) {
             PlantFile(root + L"\\users\\lib\\core.dll", "the user's");
             return MoveFileW((root + L"\\base\\made\\one\\two\\lib").c_str(), (root + L"\\lib_was").c_str()) &&
                    LinkAt(links, root + L"\\base\\made\\one\\two\\lib", root + L"\\users\\lib");
         },
         {L"users\\lib\\core.dll"}, {L"base\\made\\one\\two\\product.dll"}},
    };
    for (const auto& c : kCases) {
        ScratchFolder root(L"take_back_moved");
        Links links;
        CreateDirectoryTree(root / L"base");
        const std::wstring folder = root / L"base\\made\\one\\two";
        CreatedFolders made;
        ASSERT_TRUE(made.Create(folder)) << c.name;
        InstallTakeBack takeBack;
        RecordFromHold(takeBack, folder, made);
        ASSERT_TRUE(WriteAsThePackage(takeBack, folder, L"product.dll")) << c.name;
        ASSERT_TRUE(WriteAsThePackage(takeBack, folder, L"lib\\core.dll")) << c.name;
        ASSERT_TRUE(c.meanwhile(root.Path(), links)) << c.name;

        EXPECT_FALSE(takeBack.Run()) << c.name << ": not all the install wrote is gone";
        for (const std::wstring& name : c.stays)
            EXPECT_TRUE(PathExists(root / name)) << c.name << ": " << Narrow(name);
        for (const std::wstring& name : c.gone)
            EXPECT_FALSE(PathExists(root / name)) << c.name << ": " << Narrow(name);
        EXPECT_TRUE(IsFolder(root / L"base")) << c.name << ": the folder that existed stays";
    }
}

// A link that appeared in the install folder is nothing the install wrote:
// it stays, and so does all behind it.
TEST(InstallTakeBack, NeverEntersALinkThatAppearedMeanwhile)
{
    ScratchFolder root(L"take_back_link");
    const std::wstring folder = root / L"target";
    const std::wstring users = root / L"users_files";
    CreateDirectoryTree(folder);
    PlantFile(users + L"\\thesis.docx", "the user's");

    InstallTakeBack takeBack;
    CreatedFolders nothingMade;
    RecordFromHold(takeBack, folder, nothingMade);
    ASSERT_TRUE(WriteAsThePackage(takeBack, folder, L"product.exe"));
    unixlinks::ScopedUnixLink link(folder + L"\\linked", users);
    ASSERT_TRUE(link.Made());

    EXPECT_TRUE(takeBack.Run());
    EXPECT_FALSE(PathExists(folder + L"\\product.exe"));
    EXPECT_TRUE(PathExists(users + L"\\thesis.docx"));
    EXPECT_TRUE(PathExists(folder + L"\\linked"));

    // A take-back that was not recorded does nothing, and learns nothing.
    InstallTakeBack none;
    ASSERT_TRUE(WriteAsThePackage(none, folder, L"other.exe"));
    EXPECT_TRUE(none.Run());
    EXPECT_TRUE(PathExists(folder + L"\\other.exe"));

    // One recorded from a folder only named, not held, does not know which
    // folder it is: it removes nothing and says so.
    InstallTakeBack unheld;
    InstallFolder named;
    named.Name(folder);
    unheld.Record(named, nothingMade);
    ASSERT_TRUE(WriteAsThePackage(unheld, folder, L"third.exe"));
    EXPECT_FALSE(unheld.Run());
    EXPECT_TRUE(PathExists(folder + L"\\third.exe"));
}

// The folders made for the install folder go with a take-back, deepest
// first and each only while empty; what is reached through a link, or from
// a folder that is no longer the one they were made in, is never removed.
TEST(InstallTakeBack, RemovesTheFoldersMadeForTheInstallFolderOnlyAsTheFoldersMade)
{
    const struct {
        const char* name;
        bool forget; // the install succeeded, or the folder is an earlier install's
        // What happens between the folders' creation and the take-back, in
        // the scratch folder (root); false when it could not be set up.
        std::function<bool(const std::wstring& root, Links& links)> meanwhile;
        std::vector<std::wstring> gone;  // below root
        std::vector<std::wstring> stays; // below root
    } kCases[] = {
        {"nothing meanwhile", false, [](const std::wstring&, Links&) { return true; }, {L"base\\made"}, {}},
        {"kept by a successful install", true, [](const std::wstring&, Links&) { return true; }, {},
         {L"base\\made\\one\\two\\product.exe"}},
        {"a user's file in a made parent", false,
         [](const std::wstring& root, Links&) {
             PlantFile(root + L"\\base\\made\\one\\notes.txt");
             return true;
         },
         {L"base\\made\\one\\two"}, {L"base\\made\\one\\notes.txt"}},
        {"the install folder replaced by a link to a user's empty folder", false,
         [&](const std::wstring& root, Links& links) {
             CreateDirectoryTree(root + L"\\users\\empty");
             RemoveDirectoryW((root + L"\\base\\made\\one\\two").c_str());
             return LinkAt(links, root + L"\\base\\made\\one\\two", root + L"\\users\\empty");
         },
         {}, {L"users\\empty"}},
        {"a made parent replaced by a link to a user's folders of the same names", false,
         [&](const std::wstring& root, Links& links) {
             CreateDirectoryTree(root + L"\\users\\tree\\one\\two");
             DeleteDirectoryTree(root + L"\\base\\made");
             return LinkAt(links, root + L"\\base\\made", root + L"\\users\\tree");
         },
         {}, {L"users\\tree\\one\\two"}},
        {"the folder that existed renamed, another made at its name", false,
         [](const std::wstring& root, Links&) {
             if (!MoveFileW((root + L"\\base").c_str(), (root + L"\\base_was").c_str()))
                 return false;
             CreateDirectoryTree(root + L"\\base\\made\\one\\two");
             return true;
         },
         {}, {L"base\\made\\one\\two"}},
    };
    for (const auto& c : kCases) {
        ScratchFolder root(L"take_back_made");
        Links links;
        const std::wstring base = root / L"base";
        CreateDirectoryTree(base);
        const std::wstring folder = base + L"\\made\\one\\two";

        CreatedFolders made;
        ASSERT_TRUE(made.Create(folder)) << c.name;
        InstallTakeBack takeBack;
        RecordFromHold(takeBack, folder, made);
        EXPECT_TRUE(made.GetFolders().empty()) << c.name << ": the take-back holds them now";
        ASSERT_TRUE(WriteAsThePackage(takeBack, folder, L"product.exe")) << c.name;
        if (c.forget)
            takeBack.Forget();
        else
            DeleteFileW((folder + L"\\product.exe").c_str());
        ASSERT_TRUE(c.meanwhile(root.Path(), links)) << c.name;

        std::vector<std::wstring> left;
        takeBack.Run(&left);
        for (const std::wstring& name : c.gone)
            EXPECT_FALSE(PathExists(root / name)) << c.name << ": " << Narrow(name);
        for (const std::wstring& name : c.stays)
            EXPECT_TRUE(PathExists(root / name)) << c.name << ": " << Narrow(name);
        EXPECT_TRUE(IsFolder(root.Path() + L"\\base")) << c.name << ": the folder that existed stays";
        // A made folder that stays is named; a forgotten take-back names none.
        EXPECT_EQ(left.empty(), c.forget || c.stays.empty()) << c.name;
    }
}

// A chain that fails half-way takes back the folders it made on the way, by
// the names Windows gave them: a blank or a dot ending an inner name is
// dropped when that folder is made, and kept when a deeper one is made
// below it, which then fails.
TEST(CreatedFolders, AChainThatFailsHalfWayTakesBackWhatItMade)
{
    const struct {
        const char* name;
        const wchar_t* below; // below base
    } kCases[] = {
        {"a blank ending an inner name", L"made\\A \\B"},
        {"blanks and a dot ending an inner name", L"made\\A . \\B\\C"},
    };
    for (const auto& c : kCases) {
        ScratchFolder root(L"created_half_way");
        const std::wstring base = root / L"base";
        CreateDirectoryTree(base);
        {
            CreatedFolders made;
            EXPECT_FALSE(made.Create(base + L"\\" + c.below)) << c.name;
            EXPECT_TRUE(made.Remove().empty()) << c.name << ": every folder made goes";
        }
        EXPECT_FALSE(PathExists(base + L"\\made")) << c.name;
        EXPECT_TRUE(IsFolder(base)) << c.name << ": the folder that existed stays";
    }
}

// The record holds nothing open on the files the package step writes: a
// step of tens of thousands of files must leave the system's handles to
// other programs, and a file it wrote goes at once when its name is deleted
// (a file held open would stay at its name until the holder lets it go,
// and then take whatever was put at that name meanwhile with it).
TEST(InstallTakeBack, HoldsNothingOpenOnTheFilesWritten)
{
    constexpr int kFiles = 400;
    ScratchFolder root(L"take_back_handles");
    const std::wstring folder = root / L"target";
    CreateDirectoryTree(folder);
    InstallTakeBack takeBack;
    CreatedFolders nothingMade;
    RecordFromHold(takeBack, folder, nothingMade);

    int stayed = 0;
    for (int i = 0; i < kFiles; ++i) {
        const std::wstring path = folder + L"\\data\\item" + std::to_wstring(i) + L".dat";
        ASSERT_TRUE(WriteAsThePackage(takeBack, folder, path.substr(folder.size() + 1)));
        ASSERT_TRUE(DeleteFileW(path.c_str()));
        stayed += PathExists(path) ? 1 : 0;
    }
    EXPECT_EQ(stayed, 0) << "of " << kFiles << " files deleted";

    EXPECT_TRUE(takeBack.Run());
    EXPECT_FALSE(PathExists(folder + L"\\data"));
    EXPECT_TRUE(IsFolder(folder));
}

// The install folder's hold keeps the folders in place while the package's
// files are taken back: by the time the hold is let go, none of them is
// left.
TEST(InstallTakeBack, TakesBackTheFilesBeforeTheHoldIsLetGo)
{
    ScratchFolder root(L"take_back_hold");
    const std::wstring folder = root / L"made\\target";
    CreatedFolders made;
    ASSERT_TRUE(made.Create(folder));
    InstallTakeBack takeBack;
    RecordFromHold(takeBack, folder, made);
    const std::vector<std::wstring> names = {L"product.exe", L"bin\\product.dll", L"bin\\lib\\deep.dll"};
    for (const std::wstring& name : names)
        ASSERT_TRUE(WriteAsThePackage(takeBack, folder, name));

    std::vector<std::wstring> leftAtRelease;
    bool released = false;
    std::vector<std::wstring> madeLeft;
    EXPECT_TRUE(takeBack.Run(&madeLeft, [&] {
        released = true;
        for (const std::wstring& name : names)
            if (PathExists(folder + L"\\" + name))
                leftAtRelease.push_back(name);
        if (PathExists(folder + L"\\bin"))
            leftAtRelease.push_back(L"bin");
    }));
    EXPECT_TRUE(released);
    EXPECT_TRUE(leftAtRelease.empty()) << Narrow(leftAtRelease.front());
    EXPECT_TRUE(madeLeft.empty());
    EXPECT_FALSE(PathExists(root / L"made"));
}

// Another program reading a written file (a virus scanner, an indexer)
// would keep a deleted file at its name until it lets go, and the earlier
// install's file could not go back there: a file it shares the delete of is
// moved into the aside folder first and deleted there, so its name is free
// at once.  One it does not share the delete of cannot be moved or deleted,
// and one with no aside folder to go to is deleted where it is: either
// stays at its name, and the take-back says so.
TEST(InstallTakeBack, AFileAnotherProgramHoldsLeavesItsNameAtOnceWhenItCan)
{
    const std::wstring aside = L"InstallerTemp\\0123456789ABCDEF0123456789ABCDEF";
    const struct {
        const char* name;
        DWORD share; // the other program's
        bool asideMade;
        bool clean;
        bool nameFree;
        // What is at the name once the reader has let go: the earlier file
        // put back there (empty), the file written, or nothing.
        const char* atNameAfter;
    } kCases[] = {
        {"read with every sharing", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true, true, true, ""},
        {"read without delete sharing", FILE_SHARE_READ | FILE_SHARE_WRITE, true, false, false, "package"},
        {"read with every sharing, no aside folder to move it into",
         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false, false, false, nullptr},
    };
    for (const auto& c : kCases) {
        ScratchFolder root(L"take_back_held");
        const std::wstring folder = root / L"target";
        if (c.asideMade)
            CreateDirectoryTree(folder + L"\\" + aside);
        // The earlier install's folder, which stays.
        CreateDirectoryTree(folder + L"\\data");
        InstallTakeBack takeBack;
        CreatedFolders nothingMade;
        RecordFromHold(takeBack, folder, nothingMade);
        takeBack.MoveHeldFilesInto(aside);
        ASSERT_TRUE(WriteAsThePackage(takeBack, folder, L"data\\a.txt")) << c.name;
        ASSERT_TRUE(WriteAsThePackage(takeBack, folder, L"data\\b.txt")) << c.name;
        HANDLE reader = CreateFileW((folder + L"\\data\\a.txt").c_str(), GENERIC_READ, c.share, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(reader, INVALID_HANDLE_VALUE) << c.name;

        EXPECT_EQ(takeBack.Run(), c.clean) << c.name;

        // The earlier file goes back at the name while the reader still
        // reads the one written.
        HANDLE earlier = CreateFileW((folder + L"\\data\\a.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0,
                                     nullptr);
        EXPECT_EQ(earlier != INVALID_HANDLE_VALUE, c.nameFree) << c.name << " error " << GetLastError();
        if (earlier != INVALID_HANDLE_VALUE)
            CloseHandle(earlier);
        EXPECT_FALSE(PathExists(folder + L"\\data\\b.txt")) << c.name;
        char text[8] = {};
        DWORD read = 0;
        EXPECT_TRUE(ReadFile(reader, text, 7, &read, nullptr) && std::string(text, read) == "package") << c.name;
        CloseHandle(reader);
        // Once the reader has let go, nothing of the written file is left
        // anywhere below the folder but at its name.
        std::vector<std::wstring> files;
        for (const std::wstring& below : {std::wstring(L"data"), aside}) {
            WIN32_FIND_DATAW data;
            HANDLE find = FindFirstFileW((folder + L"\\" + below + L"\\*").c_str(), &data);
            for (BOOL more = find != INVALID_HANDLE_VALUE; more; more = FindNextFileW(find, &data))
                if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    files.push_back(below + L"\\" + data.cFileName);
            if (find != INVALID_HANDLE_VALUE)
                FindClose(find);
        }
        if (c.atNameAfter) {
            EXPECT_EQ(files, std::vector<std::wstring>{L"data\\a.txt"}) << c.name;
            EXPECT_EQ(ReadWholeFile(folder + L"\\data\\a.txt"), c.atNameAfter) << c.name;
        } else {
            EXPECT_TRUE(files.empty()) << c.name << ": " << Narrow(files.front());
        }
    }
}
