#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/TextConv.h"
#include "package/PayloadItems.h"
#include "setup/InstallTarget.h"
#include "../foundation/ScratchFolder.h"
#include "../support/UnixLinks.h"

namespace {

// A file with its folders.
void PlantFile(const std::wstring& path, const char* text = "data")
{
    const size_t cut = path.find_last_of(L'\\');
    CreateDirectoryTree(path.substr(0, cut));
    WriteWholeFile(path, text);
}

std::string Narrow(const std::wstring& text)
{
    return WideToAnsi(text);
}

} // namespace

TEST(InstallTarget, AnythingButEmptyFoldersAndTheSetupsOwnAsideFoldersIsContent)
{
    ScratchFolder root(L"target_content");
    // A product that moves these files aside while they are replaced.
    const std::vector<std::wstring> moved = {L"product.dll", L"bin\\helper.exe"};
    const wchar_t* const guid = L"0123456789ABCDEF0123456789ABCDEF";
    const struct {
        const wchar_t* folder;
        std::vector<std::wstring> files;   // relative to the folder
        std::vector<std::wstring> folders; // relative to the folder
        bool holds;
    } kCases[] = {
        {L"missing", {}, {}, false},
        {L"empty", {}, {}, false},
        {L"empty_tree", {}, {L"a\\b\\c", L"d"}, false},
        {L"aside_empty", {}, {L"InstallerTemp\\" + std::wstring(guid)}, false},
        {L"aside_moved_files",
         {L"InstallerTemp\\" + std::wstring(guid) + L"\\product.dll",
          L"InstallerTemp\\" + std::wstring(guid) + L"\\bin\\helper.exe"},
         {},
         false},
        // What the setup never puts there is the user's.
        {L"aside_users_file", {L"InstallerTemp\\thesis.docx"}, {}, true},
        {L"aside_users_folder", {L"InstallerTemp\\mystuff\\thesis.docx"}, {}, true},
        {L"aside_users_empty_folder", {}, {L"InstallerTemp\\mystuff"}, true},
        {L"aside_lower_case_guid", {}, {L"InstallerTemp\\0123456789abcdef0123456789abcdef"}, true},
        {L"aside_guid_with_users_file", {L"InstallerTemp\\" + std::wstring(guid) + L"\\thesis.docx"}, {}, true},
        {L"aside_guid_with_unlisted_folder", {}, {L"InstallerTemp\\" + std::wstring(guid) + L"\\lib"}, true},
        {L"aside_name_deeper", {L"bin\\InstallerTemp\\x.dll"}, {}, true},
        {L"user_file", {L"notes.txt"}, {}, true},
        {L"deep_user_file", {L"mystuff\\year\\thesis.docx"}, {L"other"}, true},
    };
    for (const auto& c : kCases) {
        const std::wstring folder = root / c.folder;
        if (std::wstring(c.folder) != L"missing")
            CreateDirectoryTree(folder);
        for (const std::wstring& name : c.folders)
            CreateDirectoryTree(folder + L"\\" + name);
        for (const std::wstring& name : c.files)
            PlantFile(folder + L"\\" + name);
        EXPECT_EQ(HoldsAnything(folder, moved), c.holds) << Narrow(c.folder);
    }
    // This product moves nothing aside: only empty GUID-named folders are its.
    EXPECT_FALSE(HoldsAnything(root / L"aside_empty", {}));
    EXPECT_TRUE(HoldsAnything(root / L"aside_moved_files", {}));

    // A link is somebody else's, even when what it leads to is empty: the
    // uninstall of this folder could reach it.
    const std::wstring linked = root / L"linked";
    CreateDirectoryTree(linked);
    CreateDirectoryTree(root / L"elsewhere");
    unixlinks::ScopedUnixLink link(linked + L"\\shortcut", root / L"elsewhere");
    ASSERT_TRUE(link.Made());
    EXPECT_TRUE(HoldsAnything(linked, {}));
    // ...and so is a link or a file at the folder's own name, with or
    // without a trailing separator.
    EXPECT_TRUE(HoldsAnything(linked + L"\\shortcut", {}));
    EXPECT_TRUE(HoldsAnything(linked + L"\\shortcut\\", {}));
    EXPECT_TRUE(HoldsAnything(linked + L"\\shortcut\\\\", {}));
    PlantFile(root / L"a_file");
    EXPECT_TRUE(HoldsAnything(root / L"a_file", {}));
}

TEST(InstallTarget, OnlyAFolderOfItsOwnOrOfAnEarlierInstallIsAccepted)
{
    const std::vector<std::wstring> protectedFolders = {
        L"C:\\windows",
        L"C:\\Program Files",
        L"C:\\users\\alice",
        L"C:\\users\\alice\\Documents",
        L"C:\\users\\alice\\Downloads",
    };
    const struct {
        const wchar_t* folder;
        const wchar_t* own;
        const wchar_t* old;
        bool holds;
        const char* error; // "" when accepted
        bool earlier;
    } kCases[] = {
        {L"C:\\Tools", L"", L"", false, "", false},
        {L"C:\\Tools", L"", L"", true, "FolderNotEmptyError", false},
        {L"C:\\Tools", L"c:\\tools\\", L"", true, "", true},
        {L"C:\\Tools", L"", L"C:/Tools", true, "", true},
        {L"C:\\Tools", L"C:\\Tools\\Rillvane", L"D:\\Tools", true, "FolderNotEmptyError", false},
        {L"C:\\Tools\\Sub\\..", L"C:\\Tools", L"", true, "", true},
        {L"C:\\Program Files\\Tarnix\\Rillvane", L"", L"", false, "", false},
        {L"C:\\users\\alice\\Documents\\Tarnix", L"", L"", false, "", false},
        {L"", L"", L"", false, "InvalidPathError", false},
        {L"Tools", L"", L"", false, "InvalidPathError", false},
        {L"\\Tools", L"", L"", false, "InvalidPathError", false},
        {L"C:\\", L"", L"", false, "ProtectedFolderError", false},
        {L"D:", L"", L"", false, "InvalidPathError", false},
        {L"\\\\server\\share", L"", L"", false, "ProtectedFolderError", false},
        {L"C:\\users\\alice\\Downloads", L"", L"", false, "ProtectedFolderError", false},
        {L"C:\\Users\\Alice\\Documents\\", L"", L"", false, "ProtectedFolderError", false},
        {L"C:\\users", L"", L"", false, "ProtectedFolderError", false},
        // An earlier install in a protected folder does not make it safe.
        {L"C:\\users\\alice\\Documents", L"C:\\users\\alice\\Documents", L"", true, "ProtectedFolderError", false},
    };
    for (const auto& c : kCases) {
        InstallTargetFacts facts;
        facts.folder = c.folder;
        facts.ownLocation = c.own;
        facts.oldLocation = c.old;
        facts.holdsAnything = [&c](const FolderNames&) { return c.holds; };
        const InstallTargetVerdict verdict = JudgeInstallTarget(facts, protectedFolders);
        const std::string label = Narrow(c.folder) + " own=" + Narrow(c.own) + " old=" + Narrow(c.old);
        EXPECT_EQ(verdict.allowed, std::string(c.error).empty()) << label;
        EXPECT_EQ(verdict.error, c.error) << label;
        EXPECT_EQ(verdict.reason.empty(), verdict.allowed) << label;
        if (verdict.allowed) {
            EXPECT_EQ(verdict.earlierInstall, c.earlier) << label;
        }
    }
}

TEST(InstallTarget, TheBrowsedFolderGetsTheProductFolderUnlessItAlreadyHoldsIt)
{
    const struct {
        const wchar_t* chosen;
        const wchar_t* folderName;
        const wchar_t* expected;
    } kCases[] = {
        {L"D:\\Rillvane backups", L"Rillvane", L"D:\\Rillvane backups\\Rillvane"},
        {L"D:\\My Rillvane", L"Rillvane", L"D:\\My Rillvane\\Rillvane"},
        {L"D:\\Apps\\Rillvane", L"Rillvane", L"D:\\Apps\\Rillvane"},
        {L"D:\\Apps\\RILLVANE", L"Rillvane", L"D:\\Apps\\RILLVANE"},
        {L"D:\\Apps\\Rillvane\\", L"Rillvane", L"D:\\Apps\\Rillvane\\"},
        // A folder below the product's folder is the product's too.
        {L"D:\\Rillvane\\Apps", L"Rillvane", L"D:\\Rillvane\\Apps"},
        {L"D:\\", L"Rillvane", L"D:\\Rillvane"},
        {L"C:\\Program Files", L"Rillvane", L"C:\\Program Files\\Rillvane"},
        // A folder name of two names is looked for as both, in order, each
        // a whole name.
        {L"C:\\Program Files (x86)\\Tarnix\\Rillvane", L"Tarnix\\Rillvane",
         L"C:\\Program Files (x86)\\Tarnix\\Rillvane"},
        {L"C:\\Program Files (x86)\\tarnix\\RILLVANE\\Sub", L"Tarnix\\Rillvane",
         L"C:\\Program Files (x86)\\tarnix\\RILLVANE\\Sub"},
        {L"D:/Tarnix/Rillvane", L"Tarnix\\Rillvane", L"D:/Tarnix/Rillvane"},
        {L"D:\\Tarnix", L"Tarnix\\Rillvane", L"D:\\Tarnix\\Tarnix\\Rillvane"},
        {L"D:\\Rillvane\\Tarnix", L"Tarnix\\Rillvane", L"D:\\Rillvane\\Tarnix\\Tarnix\\Rillvane"},
        {L"D:\\Tarnix\\Other\\Rillvane", L"Tarnix\\Rillvane", L"D:\\Tarnix\\Other\\Rillvane\\Tarnix\\Rillvane"},
        {L"D:\\My Tarnix\\Rillvane", L"Tarnix\\Rillvane", L"D:\\My Tarnix\\Rillvane\\Tarnix\\Rillvane"},
        {L"D:\\Tarnix\\Rillvane2", L"Tarnix\\Rillvane", L"D:\\Tarnix\\Rillvane2\\Tarnix\\Rillvane"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Narrow(AppendProductFolder(c.chosen, c.folderName)), Narrow(c.expected))
            << Narrow(c.chosen) << " + " << Narrow(c.folderName);

    // No room for the product's folder: nothing is chosen rather than a cut
    // path.
    const std::wstring deep = L"D:\\" + std::wstring(MAX_PATH - 8, L'x');
    EXPECT_TRUE(AppendProductFolder(deep, L"Rillvane").empty());
}

// The install check judges where the path leads and says so in its reason:
// a link in a parent makes a protected folder look like a new one.
TEST(InstallTarget, APathThatLeadsIntoAProtectedFolderIsRefusedWithWhereItLeads)
{
    ScratchFolder root(L"target_leads");
    const std::wstring documents = root / L"users\\Public\\Documents";
    CreateDirectoryTree(documents);
    unixlinks::ScopedUnixLink link(root / L"PubLink", root / L"users\\Public");
    ASSERT_TRUE(link.Made());

    InstallTargetFacts facts;
    facts.folder = root / L"PubLink\\Documents";
    const InstallTargetVerdict verdict = JudgeInstallTarget(facts, {documents});
    EXPECT_FALSE(verdict.allowed);
    EXPECT_EQ(verdict.error, "ProtectedFolderError");
    EXPECT_NE(verdict.reason.find(Narrow(facts.folder) + ", which leads to "), std::string::npos) << verdict.reason;
    EXPECT_NE(verdict.reason.find("\\users\\public\\documents)"), std::string::npos) << verdict.reason;

    // A folder of its own below it is the product's.
    facts.folder = root / L"PubLink\\Documents\\Rillvane";
    EXPECT_TRUE(JudgeInstallTarget(facts, {documents}).allowed);
}

// A folder that cannot be judged is refused with why (here a link that leads
// to itself), and so is the folder the uninstall's relaunch copies itself
// into, with all below it, by any of its names.
TEST(InstallTarget, AFolderThatCannotBeJudgedOrIsTheSetupsOwnIsRefused)
{
    ScratchFolder root(L"target_refused");
    unixlinks::ScopedUnixLink loop(root / L"loop", root / L"loop");
    const std::wstring copies = root / L"temp\\Rillvane Dazad";
    CreateDirectoryTree(copies);
    unixlinks::ScopedUnixLink tempLink(root / L"TempLink", root / L"temp");
    ASSERT_TRUE(loop.Made() && tempLink.Made());
    const struct {
        std::wstring folder;
        const char* error; // "" when accepted
        std::string reason;
    } kCases[] = {
        {root / L"loop\\Rillvane", "InvalidPathError",
         "(" + Narrow(root / L"loop\\Rillvane") + ") cannot be judged: error 1921"},
        {copies, "ProtectedFolderError", "is or lies in the folder of the uninstaller's copies"},
        {copies + L"\\Below", "ProtectedFolderError", "is or lies in the folder of the uninstaller's copies"},
        {root / L"TempLink\\Rillvane Dazad\\", "ProtectedFolderError", "the folder of the uninstaller's copies"},
        {unixlinks::UnixDriveName(copies) + L"\\Below", "ProtectedFolderError", "the folder of the uninstaller's copies"},
        {root / L"temp\\Rillvane", "", ""},
        {root / L"temp\\Rillvane Dazad Tools", "", ""},
    };
    for (const auto& c : kCases) {
        InstallTargetFacts facts;
        facts.folder = c.folder;
        facts.setupFolders = {root / L"temp\\Rillvane Dazad"};
        const InstallTargetVerdict verdict = JudgeInstallTarget(facts, {});
        EXPECT_EQ(verdict.error, c.error) << Narrow(c.folder);
        EXPECT_NE(verdict.reason.find(c.reason), std::string::npos) << verdict.reason;
    }
}

TEST(InstallTarget, AFolderLinkOnAnItemsPathIsFoundBeforeAnythingIsWritten)
{
    ScratchFolder root(L"target_item_links");
    CreateDirectoryTree(root / L"elsewhere");
    // Files in folders two deep, a folder item, a file at the top.
    std::vector<PayloadItem> items(4);
    items[0].strPath = L"readme.txt";
    items[1].strPath = L"data\\deep\\note.txt";
    items[2].strPath = L"data\\other";
    items[2].bFolder = true;
    items[3].strPath = L"lib\\x.dll";
    const std::vector<std::wstring> earlier = {L"readme.txt", L"data\\deep\\note.txt", L"data\\other\\keep.txt",
                                               L"lib\\x.dll"};
    // (case, the link below the install folder and where it leads, the
    // folder named as the link: empty when nothing is refused)
    const struct {
        const wchar_t* folder;
        const wchar_t* link;
        const wchar_t* target;
        const wchar_t* refused;
    } kCases[] = {
        {L"plain", L"", L"", L""},
        {L"link_on_a_files_path", L"data\\deep", L"elsewhere", L"data\\deep"},
        {L"link_above_the_files", L"data", L"elsewhere", L"data"},
        {L"link_at_a_folder_item", L"data\\other", L"elsewhere", L"data\\other"},
        // A link back into the install still puts the files at other names.
        {L"link_to_a_folder_of_the_install", L"lib", L"link_to_a_folder_of_the_install\\data", L"lib"},
        // Off every item's path, or at a file's name (the replaced file's
        // own check refuses that one): not this check's.
        {L"link_off_the_paths", L"data\\deep\\mine", L"elsewhere", L""},
        {L"link_at_a_files_name", L"readme.txt", L"elsewhere", L""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(Narrow(c.folder));
        const std::wstring folder = root / c.folder;
        for (const std::wstring& name : earlier)
            PlantFile(folder + L"\\" + name);
        std::unique_ptr<unixlinks::ScopedUnixLink> link;
        if (*c.link) {
            DeleteDirectoryTree(folder + L"\\" + c.link);
            DeleteFileW((folder + L"\\" + c.link).c_str());
            link.reset(new unixlinks::ScopedUnixLink(folder + L"\\" + c.link, root / c.target));
            ASSERT_TRUE(link->Made());
        }
        const std::string reason = DescribeLinkOnItemPaths(folder, items);
        if (*c.refused)
            EXPECT_EQ("(" + Narrow(folder + L"\\" + c.refused) +
                          "), a folder the package writes into, is a link or junction to another place",
                      reason);
        else
            EXPECT_EQ("", reason);
    }
    // A folder that is not there holds no link.
    EXPECT_EQ("", DescribeLinkOnItemPaths(root / L"missing", items));
}
