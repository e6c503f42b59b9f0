#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/FinalPath.h"
#include "foundation/StringUtil.h"
#include "foundation/TextConv.h"
#include "foundation/libhelmkit/HelmScopedHandle.h"
#include "setup/CreatedFolders.h"
#include "setup/InstallFolder.h"
#include "setup/InstallJournal.h"
#include "setup/InstallTakeBack.h"
#include "setup/InterruptedInstallFinish.h"
#include "setup/InterruptedInstalls.h"
#include "setup/ReplacedFiles.h"
#include "setup/UninstallEntryValues.h"
#include "foundation/RegValues.h"
#include "support/LogRecorder.h"
#include "support/UnixLinks.h"
#include "support/WaitUntil.h"
#include "../foundation/ScratchFolder.h"

// An install cut off (its process killed, the session ended) while its
// package step runs is finished by the next run from its journal: what the
// record proves the step's goes, the earlier files go back, and nothing
// else is touched.

namespace {

using testsupport::LogRecorder;

const std::wstring kGuid = L"0123456789ABCDEF0123456789ABCDEF";
const std::wstring kAside = L"InstallerTemp\\" + kGuid;

// A key of the test's own on the machine, gone afterwards.
class ScratchKey {
public:
    ScratchKey()
    {
        static LONG serial = 0;
        m_path = L"SOFTWARE\\SetupJournalTests\\run-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                 std::to_wstring(InterlockedIncrement(&serial));
    }
    ~ScratchKey() { RegDeleteKeyExW(HKEY_LOCAL_MACHINE, m_path.c_str(), KEY_WOW64_32KEY, 0); }
    const std::wstring& Path() const { return m_path; }

private:
    std::wstring m_path;
};

// Names below a folder, a drive's root among them.
std::wstring Under(const std::wstring& folder, const std::wstring& below)
{
    return !folder.empty() && folder.back() == L'\\' ? folder + below : folder + L"\\" + below;
}

void PlantFile(const std::wstring& path, const std::string& text)
{
    CreateDirectoryTree(path.substr(0, path.find_last_of(L'\\')));
    WriteWholeFile(path, text);
}

std::string ReadWhole(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<none>";
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read)
        text.append(buffer, read);
    CloseHandle(file);
    return text;
}

// A file's content, or for a file past a megabyte its size and a digest of
// its bytes: a journal grown past its bound is compared without holding it.
std::string Content(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
        (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32 | data.nFileSizeLow) <= 1024 * 1024)
        return ReadWhole(path);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<none>";
    ULONGLONG size = 0;
    ULONGLONG digest = 14695981039346656037ULL;
    std::vector<unsigned char> buffer(1024 * 1024);
    DWORD read = 0;
    while (ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr) && read) {
        size += read;
        for (DWORD i = 0; i < read; ++i)
            digest = (digest ^ buffer[i]) * 1099511628211ULL;
    }
    CloseHandle(file);
    return "<" + std::to_string(size) + " bytes, digest " + std::to_string(digest) + ">";
}

// Every file and folder below the folder, with each file's content.
std::map<std::wstring, std::string> Tree(const std::wstring& folder, const std::wstring& below = std::wstring())
{
    std::map<std::wstring, std::string> tree;
    WIN32_FIND_DATAW data;
    const std::wstring at = below.empty() ? folder : folder + L"\\" + below;
    HANDLE find = FindFirstFileW((at + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return tree;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..")
            continue;
        const std::wstring relative = below.empty() ? name : below + L"\\" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            tree[relative + L"\\"] = "";
            for (const auto& entry : Tree(folder, relative))
                tree.insert(entry);
        } else {
            tree[relative] = Content(folder + L"\\" + relative);
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return tree;
}

std::string Describe(const std::map<std::wstring, std::string>& tree)
{
    std::string text;
    for (const auto& entry : tree)
        text += WideToAnsi(entry.first) + "=" + entry.second + "; ";
    return text;
}

// A run of the package step over an earlier install, as the install's
// steps drive it, cut off before it ended: nothing of its own take-back
// runs, and its objects are dropped as a killed process drops them.
struct InterruptedRun {
    std::wstring folder;
    std::wstring journalPath;
    // The journal's bytes on the disk when it was published (all that a
    // machine that stopped is sure to keep of it).
    size_t flushedHead = 0;
};

// The package's items, as the setup plans them before the first move.
const std::vector<std::wstring> kItems = {L"readme.txt", L"data\\core.dll", L"new\\only in 2.0.txt",
                                          L"data\\big.bin"};

// Where the run is cut off in the item it is making.
enum class Cut {
    InItsWrite,    // created and noted, half written
    BeforeItsNote, // created, still empty, not noted yet
    BeforeItsMove, // not begun: an earlier file at its name is still there
};

// The engine's way with one file: the earlier one moved aside, the new one
// created and, unless cut off in it, written whole.
void WriteOver(InstallTakeBack& takeBack, ReplacedFiles& replaced, const std::wstring& folder,
               const std::wstring& below, const std::string& text, bool whole, Cut cut = Cut::InItsWrite)
{
    if (!whole && cut == Cut::BeforeItsMove)
        return;
    const std::wstring path = Under(folder, below);
    if (PathExists(path)) {
        ASSERT_TRUE(replaced.MoveAside(path)) << WideToAnsi(below);
    }
    std::wstring parent = folder;
    for (size_t start = 0, cut; (cut = below.find(L'\\', start)) != std::wstring::npos; start = cut + 1) {
        parent = Under(parent, below.substr(start, cut - start));
        if (CreateDirectoryW(parent.c_str(), nullptr))
            takeBack.OnFolderMade(parent);
    }
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << WideToAnsi(below);
    if (!whole && cut == Cut::BeforeItsNote) {
        CloseHandle(file);
        return;
    }
    takeBack.OnFileCreated(path, file);
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(whole ? text.size() : text.size() / 2), &written, nullptr);
    if (whole)
        takeBack.OnFileWritten(path, file);
    CloseHandle(file);
}

// The run goes through kItems and is cut off in item cutAt, as cut says.
void RunAndCutOff(const std::wstring& folder, const std::wstring& keyPath, InterruptedRun& run,
                  const std::wstring& guid = kGuid, size_t cutAt = 3, Cut cut = Cut::InItsWrite)
{
    const std::wstring kAside = L"InstallerTemp\\" + guid;
    InstallFolder held;
    held.Name(folder);
    ASSERT_EQ(held.Hold(), "");
    CreatedFolders forFolder;
    InstallTakeBack takeBack;
    takeBack.Record(held, forFolder);
    CreatedFolders forAside;
    ASSERT_TRUE(forAside.Create(Under(folder, kAside)));
    ReplacedFiles replaced;
    replaced.Begin(held, kAside, forAside);
    InstallJournal journal;
    ASSERT_TRUE(journal.Begin(held, kAside, keyPath));
    takeBack.SetJournal(&journal);
    replaced.SetJournal(&journal);
    ASSERT_TRUE(replaced.Plan(kItems));
    ASSERT_TRUE(journal.Publish());
    run.journalPath = Under(folder, L"InstallerTemp\\" + InstallJournal::NameFor(guid));
    WIN32_FILE_ATTRIBUTE_DATA published = {};
    ASSERT_TRUE(GetFileAttributesExW(run.journalPath.c_str(), GetFileExInfoStandard, &published));
    run.flushedHead = published.nFileSizeLow;
    ASSERT_GT(run.flushedHead, 10u);

    const std::string kTexts[] = {"readme 2.0", "core 2.0", "new in 2.0", "big 2.0 big 2.0 big 2.0"};
    for (size_t i = 0; i <= cutAt; ++i)
        WriteOver(takeBack, replaced, folder, kItems[i], kTexts[i], i < cutAt, cut);

    // Cut off: the journal stays as the killed process leaves it.
    journal.Keep();
    takeBack.Forget();
    run.folder = folder;
}

// A run of the package step over the earlier install that succeeds, writing
// "2.0" files at the names given, cut off while it removes the earlier
// files it moved aside: the first asideLeft of them are still there.
void SucceedAndCutOff(const std::wstring& folder, const std::wstring& keyPath, const std::wstring& guid,
                      const UninstallEntry& entry, const std::vector<std::wstring>& names, size_t asideLeft)
{
    const std::wstring kAside = L"InstallerTemp\\" + guid;
    InstallFolder held;
    held.Name(folder);
    ASSERT_EQ(held.Hold(), "");
    CreatedFolders forFolder;
    InstallTakeBack takeBack;
    takeBack.Record(held, forFolder);
    CreatedFolders forAside;
    ASSERT_TRUE(forAside.Create(folder + L"\\" + kAside));
    ReplacedFiles replaced;
    replaced.Begin(held, kAside, forAside);
    InstallJournal journal;
    ASSERT_TRUE(journal.Begin(held, kAside, keyPath));
    takeBack.SetJournal(&journal);
    replaced.SetJournal(&journal);
    ASSERT_TRUE(journal.Publish());
    for (const std::wstring& name : names) {
        const std::wstring leaf = name.substr(name.find_last_of(L'\\') + 1);
        WriteOver(takeBack, replaced, folder, name, WideToAnsi(leaf.substr(0, leaf.find(L'.'))) + " 2.0", true);
    }
    journal.NoteSucceeded(entry);
    replaced.EndOfStep();
    for (size_t i = asideLeft; i < names.size(); ++i)
        ASSERT_TRUE(DeleteFileW((folder + L"\\" + kAside + L"\\0\\" + names[i]).c_str()));
    journal.Keep();
    takeBack.Forget();
}

std::map<std::wstring, std::string> PlantEarlierInstall(const std::wstring& folder)
{
    PlantFile(Under(folder, L"readme.txt"), "readme 1.0");
    PlantFile(Under(folder, L"data\\core.dll"), "core 1.0");
    PlantFile(Under(folder, L"data\\big.bin"), "big 1.0");
    PlantFile(Under(folder, L"data\\untouched.txt"), "untouched 1.0");
    return Tree(folder);
}

void CutJournal(const std::wstring& path, size_t bytesOff)
{
    std::string bytes = ReadWhole(path);
    bytes.resize(bytes.size() - bytesOff);
    WriteWholeFile(path, bytes);
}

// A text value of an uninstall entry, as the setup reads it back.
std::string EntryText(const std::string& entry, const char* name)
{
    char text[MAX_PATH] = {};
    DWORD size = sizeof(text) - 1;
    const std::string key = std::string(kUninstallRoot) + entry;
    if (RegGetValueA(HKEY_LOCAL_MACHINE, key.c_str(), name, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
        return "<none>";
    return text;
}

// "kept <n> <name>" as "kept * <name>": which n a file kept aside gets
// depends on the order the finish meets them in.
std::map<std::wstring, std::string> WithKeptNamesAlike(const std::map<std::wstring, std::string>& tree)
{
    std::map<std::wstring, std::string> alike;
    for (const auto& entry : tree) {
        std::wstring name = entry.first;
        const size_t kept = name.find(L"\\kept ");
        const size_t number = kept + 6;
        const size_t end = kept == std::wstring::npos ? kept : name.find(L' ', number);
        if (end != std::wstring::npos && end > number)
            name.replace(number, end - number, L"*");
        alike[name] = entry.second;
    }
    return alike;
}

bool HasValue(const std::wstring& keyPath)
{
    return !ListInterruptedInstalls(keyPath).empty();
}

} // namespace

// The next run finds the cut-off install through the machine's value and
// finishes its take-back: the folder as it was before the run, byte for
// byte, no aside folder, no value.  What the record does not prove the
// step's stays; a journal that cannot be read, or whose folder is gone,
// has its value removed and touches nothing.
TEST(InterruptedInstall, TheNextRunFinishesTheTakeBackAsFarAsTheRecordProvesIt)
{
    const struct {
        const char* name;
        // What happens after the run was cut off, before the next one.
        std::function<void(const InterruptedRun&)> meanwhile;
        // Names below the folder that differ from the earlier install's
        // state afterwards, with their content ("" for a folder).
        std::map<std::wstring, std::string> differs;
        bool valueStays;
    } kCases[] = {
        {"nothing else", [](const InterruptedRun&) {}, {}, false},
        {"the journal's last entry torn",
         // The half-written file's: the entries before it count, and the
         // file it named is not proven the step's.  It is kept aside under a
         // name of its own, never deleted, and the earlier file goes back.
         [](const InterruptedRun& run) { CutJournal(run.journalPath, 3); },
         {{L"InstallerTemp\\", ""},
          {L"InstallerTemp\\" + kGuid + L"\\", ""},
          {L"InstallerTemp\\" + kGuid + L"\\kept * big.bin", "big 2.0 big"}},
         false},
        {"a user's file put at the half-written file's name",
         [](const InterruptedRun& run) {
             const std::wstring path = run.folder + L"\\data\\big.bin";
             MoveFileW(path.c_str(), (run.folder + L"\\data\\was.bin").c_str());
             PlantFile(path, "the user's");
             DeleteFileW((run.folder + L"\\data\\was.bin").c_str());
         },
         {{L"InstallerTemp\\", ""},
          {L"InstallerTemp\\" + kGuid + L"\\", ""},
          {L"InstallerTemp\\" + kGuid + L"\\kept * big.bin", "the user's"}},
         false},
        {"the journal cut back to its flushed head",
         // A machine that stopped kept the moves and the plan, and lost what
         // followed: no file the step wrote is proven its own, and every
         // earlier file still goes back.
         [](const InterruptedRun& run) {
             std::string bytes = ReadWhole(run.journalPath);
             bytes.resize(run.flushedHead);
             WriteWholeFile(run.journalPath, bytes);
         },
         {{L"new\\", ""},
          {L"new\\only in 2.0.txt", "new in 2.0"},
          {L"InstallerTemp\\", ""},
          {L"InstallerTemp\\" + kGuid + L"\\", ""},
          {L"InstallerTemp\\" + kGuid + L"\\kept * readme.txt", "readme 2.0"},
          {L"InstallerTemp\\" + kGuid + L"\\kept * core.dll", "core 2.0"},
          {L"InstallerTemp\\" + kGuid + L"\\kept * big.bin", "big 2.0 big"}},
         false},
        {"the journal damaged in its plan",
         // Nothing after the damage counts: the earlier files aside are
         // named by nothing and their names are taken, so they stay aside
         // with the record, and nothing is deleted.
         [](const InterruptedRun& run) {
             std::string bytes = ReadWhole(run.journalPath);
             bytes[run.flushedHead - 10] ^= 0x5A;
             WriteWholeFile(run.journalPath, bytes);
         },
         {{L"readme.txt", "readme 2.0"},
          {L"data\\core.dll", "core 2.0"},
          {L"data\\big.bin", "big 2.0 big"},
          {L"new\\", ""},
          {L"new\\only in 2.0.txt", "new in 2.0"},
          {L"InstallerTemp\\", ""},
          {L"InstallerTemp\\" + kGuid + L"\\", ""},
          {L"InstallerTemp\\" + kGuid + L"\\0\\", ""},
          {L"InstallerTemp\\" + kGuid + L"\\0\\data\\", ""},
          {L"InstallerTemp\\" + kGuid + L"\\0\\readme.txt", "readme 1.0"},
          {L"InstallerTemp\\" + kGuid + L"\\0\\data\\core.dll", "core 1.0"},
          {L"InstallerTemp\\" + kGuid + L"\\0\\data\\big.bin", "big 1.0"},
          {L"InstallerTemp\\" + InstallJournal::NameFor(kGuid), "*"}},
         true},
        {"a first finish cut off in its turn",
         [](const InterruptedRun& run) {
             // It had removed the step's readme and put the earlier one back.
             DeleteFileW((run.folder + L"\\readme.txt").c_str());
             MoveFileW((run.folder + L"\\" + kAside + L"\\0\\readme.txt").c_str(),
                       (run.folder + L"\\readme.txt").c_str());
         },
         {}, false},
        {"a damaged journal",
         [](const InterruptedRun& run) {
             std::string bytes = ReadWhole(run.journalPath);
             bytes[6] ^= 0x5A;
             WriteWholeFile(run.journalPath, bytes);
         },
         // Nothing of it is finished.
         {{L"readme.txt", "readme 2.0"},
          {L"data\\core.dll", "core 2.0"},
          {L"data\\big.bin", "big 2.0 big"},
          {L"new\\", ""},
          {L"new\\only in 2.0.txt", "new in 2.0"},
          {L"InstallerTemp\\", ""},
          {L"InstallerTemp\\" + kGuid + L"\\", ""},
          {L"InstallerTemp\\" + kGuid + L"\\0\\", ""},
          {L"InstallerTemp\\" + kGuid + L"\\0\\data\\", ""},
          {L"InstallerTemp\\" + kGuid + L"\\0\\readme.txt", "readme 1.0"},
          {L"InstallerTemp\\" + kGuid + L"\\0\\data\\core.dll", "core 1.0"},
          {L"InstallerTemp\\" + kGuid + L"\\0\\data\\big.bin", "big 1.0"},
          {L"InstallerTemp\\" + InstallJournal::NameFor(kGuid), "*"}},
         false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ScratchFolder root(L"interrupted");
        ScratchKey key;
        const std::wstring folder = root / L"Add-on";
        const std::map<std::wstring, std::string> before = PlantEarlierInstall(folder);
        InterruptedRun run;
        RunAndCutOff(folder, key.Path(), run);
        ASSERT_TRUE(HasValue(key.Path()));
        c.meanwhile(run);

        FinishInterruptedInstalls(key.Path());

        std::map<std::wstring, std::string> expected = before;
        for (const auto& entry : c.differs)
            expected[entry.first] = entry.second;
        std::map<std::wstring, std::string> after = WithKeptNamesAlike(Tree(folder));
        for (auto& entry : after)
            if (expected.count(entry.first) && expected[entry.first] == "*")
                entry.second = "*";
        EXPECT_EQ(Describe(after), Describe(expected));
        EXPECT_EQ(HasValue(key.Path()), c.valueStays);
    }
}

// A run cut off between creating a file and noting it leaves that file,
// still empty, at the first name past the last one its journal notes: the
// next run takes it back as the run's own, in a new install as in an
// update.  What stood there before the run, what someone wrote into the
// file since, and a file at any other name stay.
TEST(InterruptedInstall, TheFileCutOffBeforeItsNoteGoesWhileItIsStillEmpty)
{
    const std::map<std::wstring, std::string> kEarlier = {{L"readme.txt", "readme 1.0"},
                                                          {L"data\\core.dll", "core 1.0"},
                                                          {L"data\\big.bin", "big 1.0"},
                                                          {L"data\\untouched.txt", "untouched 1.0"}};
    std::map<std::wstring, std::string> emptyEarlierCore = kEarlier;
    emptyEarlierCore[L"data\\core.dll"] = "";
    const auto nothing = [](const std::wstring&) {};
    const struct {
        const char* name;
        std::map<std::wstring, std::string> earlier; // none: a new install
        size_t cutAt;
        Cut cut;
        std::function<void(const std::wstring& folder)> meanwhile;
        // Names below the folder that differ from its state before the run.
        std::map<std::wstring, std::string> differs;
    } kCases[] = {
        {"an update", kEarlier, 3, Cut::BeforeItsNote, nothing, {}},
        {"a new install", {}, 3, Cut::BeforeItsNote, nothing, {}},
        {"a new install cut in its second file", {}, 1, Cut::BeforeItsNote, nothing, {}},
        {"a new install whose file was written to since",
         {},
         3,
         Cut::BeforeItsNote,
         [](const std::wstring& folder) { WriteWholeFile(folder + L"\\data\\big.bin", "the user's"); },
         {{L"data\\", ""}, {L"data\\big.bin", "the user's"}}},
        {"a new install, an empty file at a later item's name",
         {},
         1,
         Cut::BeforeItsMove,
         [](const std::wstring& folder) { PlantFile(folder + L"\\data\\big.bin", ""); },
         {{L"data\\", ""}, {L"data\\big.bin", ""}}},
        {"an update cut before it moved an empty earlier file", emptyEarlierCore, 1, Cut::BeforeItsMove, nothing, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ScratchFolder root(L"interrupted-unnoted");
        ScratchKey key;
        const std::wstring folder = root / L"Add-on";
        ASSERT_EQ(CreateDirectoryTree(folder), 1);
        for (const auto& file : c.earlier)
            PlantFile(Under(folder, file.first), file.second);
        const std::map<std::wstring, std::string> before = Tree(folder);
        InterruptedRun run;
        RunAndCutOff(folder, key.Path(), run, kGuid, c.cutAt, c.cut);
        c.meanwhile(folder);

        FinishInterruptedInstalls(key.Path());

        std::map<std::wstring, std::string> expected = before;
        for (const auto& entry : c.differs)
            expected[entry.first] = entry.second;
        EXPECT_EQ(Describe(Tree(folder)), Describe(expected));
        EXPECT_FALSE(HasValue(key.Path()));
    }
}

TEST(InterruptedInstall, AGoneFolderHasItsValueRemoved)
{
    ScratchFolder root(L"interrupted-gone");
    ScratchKey key;
    const std::wstring folder = root / L"Add-on";
    PlantEarlierInstall(folder);
    InterruptedRun run;
    RunAndCutOff(folder, key.Path(), run);
    ASSERT_TRUE(DeleteDirectoryTree(folder) || !PathExists(folder));
    ASSERT_FALSE(PathExists(folder));

    FinishInterruptedInstalls(key.Path());

    EXPECT_FALSE(HasValue(key.Path()));
    EXPECT_FALSE(PathExists(folder));
}

// The records of a folder are finished the latest first: a run that had
// succeeded, cut off before it had ended the record of an earlier run that
// no run could finish, ends it in the next run; that earlier record never
// puts anything back into the install that replaced it.
TEST(InterruptedInstall, ARunThatSucceededEndsTheEarlierRecordsOfItsFolder)
{
    ScratchFolder root(L"interrupted-latest");
    ScratchKey key;
    const std::wstring folder = root / L"Add-on";
    PlantEarlierInstall(folder);
    InterruptedRun earlier;
    // Named to be listed first, however the values are listed.
    RunAndCutOff(folder, key.Path(), earlier, L"00000000000000000000000000000000");
    // A user's file at its half-written file's name: it cannot be finished.
    const std::wstring big = folder + L"\\data\\big.bin";
    ASSERT_TRUE(MoveFileW(big.c_str(), (folder + L"\\data\\was.bin").c_str()));
    PlantFile(big, "the user's");
    ASSERT_TRUE(DeleteFileW((folder + L"\\data\\was.bin").c_str()));
    // The later run's journal is written after the earlier one's, as runs
    // follow each other: a file written now shows a later time.
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            const std::wstring probe = root / L"probe";
            WriteWholeFile(probe, "probe");
            WIN32_FILE_ATTRIBUTE_DATA probed = {};
            WIN32_FILE_ATTRIBUTE_DATA journal = {};
            return GetFileAttributesExW(probe.c_str(), GetFileExInfoStandard, &probed) &&
                   GetFileAttributesExW(earlier.journalPath.c_str(), GetFileExInfoStandard, &journal) &&
                   CompareFileTime(&probed.ftLastWriteTime, &journal.ftLastWriteTime) > 0;
        },
        1));
    // It writes no core.dll: the earlier record, were it finished first,
    // would put the earlier one back there.
    SucceedAndCutOff(folder, key.Path(), L"00000000000000000000000000000001", UninstallEntry(),
                     {L"readme.txt", L"data\\big.bin"}, 1);
    ASSERT_EQ(ListInterruptedInstalls(key.Path()).size(), 2u);

    LogRecorder log;
    FinishInterruptedInstalls(key.Path());

    EXPECT_FALSE(HasValue(key.Path()));
    EXPECT_FALSE(LogRecorder::Contains("Could not finish the take-back"));
    // The later run's files, with those the earlier run had written where
    // the later one wrote none; the user's file at big.bin went aside in
    // the later run, and with it.
    const std::map<std::wstring, std::string> expected = {
        {L"InstallerTemp\\", ""},
        {L"data\\", ""},
        {L"data\\big.bin", "big 2.0"},
        {L"data\\core.dll", "core 2.0"},
        {L"data\\untouched.txt", "untouched 1.0"},
        {L"new\\", ""},
        {L"new\\only in 2.0.txt", "new in 2.0"},
        {L"readme.txt", "readme 2.0"},
    };
    EXPECT_EQ(Describe(Tree(folder)), Describe(expected));
}

// A drive of the test's own, a small file system mounted on a folder and
// given a letter of the prefix while it lives: Away takes the letter away,
// as an unplugged disk or a drive not yet unlocked, and Back gives it back.
// (A letter led to a folder of drive C: would show Wine's drives C: and Z:
// by turns, by the Unix device they share, and the folder's identity with
// them.)  Each drive takes a letter of its own: one an earlier test left
// mapped is never in its way.
class ScratchDrive {
public:
    explicit ScratchDrive(const std::wstring& mountAt)
        : m_mount(unixlinks::UnixPathOf(mountAt)), m_letter(NextLetter())
    {
        m_mounted = !m_mount.empty() && CreateDirectoryTree(mountAt) &&
                    unixlinks::RunUnixShell("mount -t tmpfs -o size=8m tmpfs " + unixlinks::ShellQuote(m_mount));
    }
    ~ScratchDrive()
    {
        Away();
        if (m_mounted)
            unixlinks::RunUnixShell("umount " + unixlinks::ShellQuote(m_mount) + " || umount -l " +
                                    unixlinks::ShellQuote(m_mount));
    }
    ScratchDrive(const ScratchDrive&) = delete;
    ScratchDrive& operator=(const ScratchDrive&) = delete;

    // Back once Wine names the drive's files by its letter again: it keeps
    // what it knows of the drives for up to a second, and until then a
    // file of the drive is named by the path it has from drive Z:.
    bool Back()
    {
        return m_mounted &&
               unixlinks::RunUnixShell("ln -sfn " + unixlinks::ShellQuote(m_mount) + " " + DeviceLink()) &&
               testsupport::WaitUntil([this] { return NamedByItsLetter(); });
    }
    bool Away() { return unixlinks::RunUnixShell("rm -f " + DeviceLink()); }
    std::wstring Root() const { return std::wstring(1, static_cast<wchar_t>(m_letter - 'a' + 'A')) + L":\\"; }

private:
    // Letters from H to Y, past those a prefix has (C, Z).
    static char NextLetter()
    {
        static LONG taken = 0;
        return static_cast<char>('g' + InterlockedIncrement(&taken) % 18);
    }
    std::string DeviceLink() const { return std::string("\"$WINEPREFIX/dosdevices/") + m_letter + ":\""; }
    bool NamedByItsLetter() const
    {
        const libhelmkit::ScopedHandle root(CreateFileW(Root().c_str(), FILE_READ_ATTRIBUTES,
                                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        return root.IsValid() && EqualsNoCase(GetFinalPathOfHandle(root.Get()), L"\\\\?\\" + Root());
    }

    std::string m_mount;
    char m_letter;
    bool m_mounted = false;
};

// The record stays while its folder's drive is away: the folder is not gone,
// only out of reach.  Once the drive is back, the next run finishes it.
TEST(InterruptedInstall, ARecordWaitsForItsDriveToComeBack)
{
    ScratchFolder root(L"interrupted-drive");
    ScratchKey key;
    ScratchDrive drive(root / L"drive");
    ASSERT_TRUE(drive.Back());
    const std::wstring folder = drive.Root() + L"Add-on";
    const std::wstring seen = root / L"drive\\Add-on";
    const std::map<std::wstring, std::string> before = PlantEarlierInstall(folder);
    InterruptedRun run;
    RunAndCutOff(folder, key.Path(), run);
    const std::map<std::wstring, std::string> cutOff = Tree(seen);

    ASSERT_TRUE(drive.Away());
    ASSERT_FALSE(PathExists(folder));
    LogRecorder log;
    FinishInterruptedInstalls(key.Path());
    EXPECT_TRUE(HasValue(key.Path())) << "dropped while its drive was away";
    EXPECT_EQ(Describe(Tree(seen)), Describe(cutOff));
    EXPECT_TRUE(LogRecorder::Contains("cannot be reached"));

    ASSERT_TRUE(drive.Back());
    FinishInterruptedInstalls(key.Path());
    EXPECT_FALSE(HasValue(key.Path()));
    EXPECT_EQ(Describe(Tree(seen)), Describe(before));
}

// A record that no run can ever finish, or whose folder is one no install
// may go into, ends at once with a log line that says why, and nothing of
// the folder is touched: not the files the cut-off run left, not a file
// that a forged journal names.
TEST(InterruptedInstall, ARecordNoRunMayFinishEndsTouchingNothing)
{
    const struct {
        const char* name;
        bool onDriveRoot;
        // What happens after the run was cut off, before the next one;
        // root is the scratch folder around the install folder, and the
        // links made go to links (they go from the Unix side: the scratch
        // folder's removal leaves them).
        std::function<void(const InterruptedRun&, const std::wstring& root, std::vector<std::wstring>& links)>
            meanwhile;
        const char* line;
    } kCases[] = {
        {"the folder restored from a copy", false,
         [](const InterruptedRun& run, const std::wstring& root, std::vector<std::wstring>&) {
             const std::wstring copy = root + L"\\copy";
             for (const auto& entry : Tree(run.folder)) {
                 const std::wstring path = copy + L"\\" + entry.first;
                 if (path.back() == L'\\')
                     CreateDirectoryTree(path.substr(0, path.size() - 1));
                 else
                     PlantFile(path, ReadWhole(run.folder + L"\\" + entry.first));
             }
             ASSERT_TRUE(MoveFileW(run.folder.c_str(), (root + L"\\was").c_str()));
             ASSERT_TRUE(MoveFileW(copy.c_str(), run.folder.c_str()));
             ASSERT_TRUE(DeleteDirectoryTree(root + L"\\was"));
         },
         "is no longer the one an interrupted install wrote into"},
        {"the journal a folder", false,
         [](const InterruptedRun& run, const std::wstring&, std::vector<std::wstring>&) {
             ASSERT_TRUE(DeleteFileW(run.journalPath.c_str()));
             ASSERT_TRUE(CreateDirectoryW(run.journalPath.c_str(), nullptr));
         },
         "can never be read, it is a folder or a link"},
        {"the journal a link", false,
         [](const InterruptedRun& run, const std::wstring& root, std::vector<std::wstring>& links) {
             ASSERT_TRUE(MoveFileW(run.journalPath.c_str(), (root + L"\\journal").c_str()));
             ASSERT_TRUE(unixlinks::MakeUnixLink(run.journalPath, root + L"\\journal"));
             links.push_back(run.journalPath);
         },
         "can never be read, it is reached through a link"},
        // Grown without writing a byte: the journal's own head, then a hole.
        {"the journal past its bound", false,
         [](const InterruptedRun& run, const std::wstring&, std::vector<std::wstring>&) {
             HANDLE file = CreateFileW(run.journalPath.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
             ASSERT_NE(file, INVALID_HANDLE_VALUE);
             LARGE_INTEGER end = {};
             end.QuadPart = kLargestInstallJournal + 1;
             const bool grown = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
             CloseHandle(file);
             ASSERT_TRUE(grown);
         },
         "can never be read, it is larger than any journal of this setup"},
        {"the folder a link now", false,
         [](const InterruptedRun& run, const std::wstring& root, std::vector<std::wstring>& links) {
             ASSERT_TRUE(MoveFileW(run.folder.c_str(), (root + L"\\real").c_str()));
             ASSERT_TRUE(unixlinks::MakeUnixLink(run.folder, root + L"\\real"));
             links.push_back(run.folder);
         },
         "is reached through a link now"},
        // The drive's root holds the files; the record names the root.
        {"a drive's root", true, [](const InterruptedRun&, const std::wstring&, std::vector<std::wstring>&) {},
         "is one no install may go into"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ScratchFolder root(L"interrupted-never");
        ScratchKey key;
        std::unique_ptr<ScratchDrive> drive;
        if (c.onDriveRoot) {
            drive.reset(new ScratchDrive(root / L"drive"));
            ASSERT_TRUE(drive->Back());
        }
        const std::wstring folder = c.onDriveRoot ? drive->Root() : root / L"Add-on";
        const std::wstring seen = c.onDriveRoot ? root / L"drive" : folder;
        PlantEarlierInstall(folder);
        InterruptedRun run;
        RunAndCutOff(folder, key.Path(), run);
        std::vector<std::wstring> links;
        c.meanwhile(run, root.Path(), links);
        const std::map<std::wstring, std::string> left = Tree(seen);
        ASSERT_TRUE(HasValue(key.Path()));

        LogRecorder log;
        FinishInterruptedInstalls(key.Path());

        EXPECT_EQ(Describe(Tree(seen)), Describe(left));
        EXPECT_FALSE(HasValue(key.Path())) << "kept for a next run that cannot finish it either";
        EXPECT_TRUE(LogRecorder::Contains(c.line));
        EXPECT_FALSE(LogRecorder::Contains("the next run tries again"));
        for (const std::wstring& link : links)
            unixlinks::RemoveUnixLink(link);
    }
}

// An install that succeeds in a folder whose earlier cut-off install no
// run could finish ends that record: what it moved aside goes, as the
// install's own replaced files go, and nothing of the new install's files
// is touched.  No later run can then put an earlier file into it.
TEST(InterruptedInstall, AnInstallThatSucceedsEndsTheRecordsOfItsFolder)
{
    ScratchFolder root(L"interrupted-replaced");
    ScratchKey key;
    const std::wstring folder = root / L"Add-on";
    PlantEarlierInstall(folder);
    InterruptedRun run;
    RunAndCutOff(folder, key.Path(), run);
    // Its plan damaged: the earlier files aside are named by nothing and
    // their names are taken, so the record cannot be finished, and they
    // stay aside.
    std::string bytes = ReadWhole(run.journalPath);
    bytes[run.flushedHead - 10] ^= 0x5A;
    WriteWholeFile(run.journalPath, bytes);
    FinishInterruptedInstalls(key.Path());
    ASSERT_TRUE(HasValue(key.Path()));

    // The later install's files, as its package step left them.
    for (const wchar_t* name : {L"readme.txt", L"data\\core.dll", L"data\\big.bin", L"data\\untouched.txt"}) {
        DeleteFileW((folder + L"\\" + name).c_str());
        PlantFile(folder + L"\\" + name, "3.0 " + WideToAnsi(name));
    }
    std::map<std::wstring, std::string> later = Tree(folder);
    InstallFolder held;
    held.Name(folder);
    ASSERT_EQ(held.Hold(), "");
    EndInterruptedInstallsOf(key.Path(), held, L"its own record");
    held.Release();

    EXPECT_FALSE(HasValue(key.Path()));
    for (auto it = later.begin(); it != later.end();)
        it = it->first.rfind(L"InstallerTemp\\", 0) == 0 ? later.erase(it) : std::next(it);
    later[L"InstallerTemp\\"] = "";
    EXPECT_EQ(Describe(Tree(folder)), Describe(later));
    // The next run finds nothing to put back.
    FinishInterruptedInstalls(key.Path());
    EXPECT_EQ(Describe(Tree(folder)), Describe(later));
}

// A run cut off after its package step had succeeded (while it removed the
// files it replaced, or before it wrote its uninstall entry) has its entry
// written by the next run, from what its journal carries, and what is
// aside removed: the entry and the files are of one release.  A later
// update that is cut off in its turn is taken back to that release, whole.
TEST(InterruptedInstall, ARunCutOffAfterItsStepSucceededHasItsEntryWritten)
{
    const struct {
        const char* name;
        size_t asideLeft; // of the three earlier files the run moved aside
    } kCases[] = {
        {"while the replaced files were removed", 1},
        {"before the entry was written", 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ScratchFolder root(L"interrupted-succeeded");
        ScratchKey key;
        const std::string entryKey = "SetupJournalTests " + std::to_string(GetCurrentProcessId());
        DeleteUninstallKey(entryKey);
        const std::wstring folder = root / L"Add-on";
        PlantEarlierInstall(folder);
        UninstallEntry entry;
        entry.key = entryKey;
        entry.AddText("DisplayVersion", "2.0");
        entry.AddText("InstallLocation", WideToAnsi(folder));
        entry.AddNumber("NoModify", 1);
        SucceedAndCutOff(folder, key.Path(), kGuid, entry, {L"readme.txt", L"data\\core.dll", L"data\\big.bin"},
                         c.asideLeft);
        const std::map<std::wstring, std::string> update = {
            {L"InstallerTemp\\", ""},      {L"data\\", ""},
            {L"data\\big.bin", "big 2.0"}, {L"data\\core.dll", "core 2.0"},
            {L"data\\untouched.txt", "untouched 1.0"}, {L"readme.txt", "readme 2.0"},
        };

        FinishInterruptedInstalls(key.Path());

        EXPECT_FALSE(HasValue(key.Path()));
        EXPECT_EQ(Describe(Tree(folder)), Describe(update));
        EXPECT_EQ(EntryText(entryKey, "DisplayVersion"), "2.0");
        EXPECT_EQ(EntryText(entryKey, "InstallLocation"), WideToAnsi(folder));
        DWORD noModify = 0;
        EXPECT_TRUE(GetUninstallDWORD(entryKey, "NoModify", noModify) && noModify == 1);

        // A later update cut off midway is taken back to the update's files.
        InterruptedRun next;
        RunAndCutOff(folder, key.Path(), next);
        FinishInterruptedInstalls(key.Path());
        EXPECT_EQ(Describe(Tree(folder)), Describe(update));
        EXPECT_FALSE(HasValue(key.Path()));
        DeleteUninstallKey(entryKey);
    }
}

// What the writer notes comes back from the file as it was noted; an entry
// cut short or damaged ends the journal there, and the whole ones before it
// count.
TEST(InstallJournal, ReadsBackWhatWasNotedUpToATornEntry)
{
    ScratchFolder root(L"journal");
    ScratchKey key;
    const std::wstring folder = root / L"Add-on";
    ASSERT_TRUE(CreateDirectoryTree(folder + L"\\" + kAside));
    InstallFolder held;
    held.Name(folder);
    ASSERT_EQ(held.Hold(), "");
    FileIdentity folderIdentity;
    ASSERT_TRUE(held.Held().GetIdentity(folderIdentity));

    InstallJournal journal;
    ASSERT_TRUE(journal.Begin(held, kAside, key.Path()));
    CreatedFolders::Made made{folder, root.Path(), L"Add-on", FileIdentity{1, 2, 3}};
    journal.NoteMadeFolders(false, {made});
    const FileIdentity identity{7, 8, 9};
    journal.NoteCreated(L"data\\\x00e9t\x00e9.txt", identity, 0x0123456789ABCDEFULL);
    journal.NoteWritten(L"data\\\x00e9t\x00e9.txt", identity, 4096, 0xFEDCBA9876543210ULL);
    journal.NoteFolderMade(L"data", FileIdentity{4, 5, 6});
    journal.NoteMoved(L"readme.txt", L"0\\readme.txt");
    ASSERT_TRUE(journal.Publish());
    journal.Keep();
    const std::wstring path = folder + L"\\InstallerTemp\\" + InstallJournal::NameFor(kGuid);
    const std::string bytes = ReadWhole(path);

    InstallJournalRecord record;
    ASSERT_TRUE(ParseInstallJournal(bytes, record));
    EXPECT_EQ(record.folder, folder);
    EXPECT_TRUE(record.folderIdentity == folderIdentity);
    EXPECT_EQ(record.asideBelow, kAside);
    ASSERT_EQ(record.madeForFolder.size(), 1u);
    EXPECT_EQ(record.madeForFolder[0].strBelow, L"Add-on");
    EXPECT_TRUE(record.madeForFolder[0].baseIdentity == (FileIdentity{1, 2, 3}));
    EXPECT_FALSE(record.torn);
    EXPECT_FALSE(record.succeeded);
    ASSERT_EQ(record.entries.size(), 4u);
    EXPECT_EQ(record.entries[0].kind, InstallJournalKind::Created);
    EXPECT_EQ(record.entries[0].below, L"data\\\x00e9t\x00e9.txt");
    EXPECT_EQ(record.entries[0].time, 0x0123456789ABCDEFULL);
    EXPECT_EQ(record.entries[1].kind, InstallJournalKind::Written);
    EXPECT_TRUE(record.entries[1].identity == identity);
    EXPECT_EQ(record.entries[1].size, 4096u);
    EXPECT_EQ(record.entries[1].time, 0xFEDCBA9876543210ULL);
    EXPECT_EQ(record.entries[2].kind, InstallJournalKind::FolderMade);
    EXPECT_EQ(record.entries[3].kind, InstallJournalKind::Moved);
    EXPECT_EQ(record.entries[3].below, L"readme.txt");
    EXPECT_EQ(record.entries[3].aside, L"0\\readme.txt");

    // The last entry (the move: 4 + 1 + 4 + 20 + 4 + 24 + 4 bytes) cut at
    // each part, or one of its bytes changed.
    const size_t lastEntry = 4 + 1 + 4 + 2 * 10 + 4 + 2 * 12 + 4;
    const struct {
        const char* name;
        std::function<std::string(std::string)> damage;
    } kTorn[] = {
        {"cut in its length", [](std::string b) { return b.substr(0, b.size() - lastEntry + 2); }},
        {"cut in its name", [](std::string b) { return b.substr(0, b.size() - 40); }},
        {"cut in its place aside", [](std::string b) { return b.substr(0, b.size() - 10); }},
        {"cut in its checksum", [](std::string b) { return b.substr(0, b.size() - 1); }},
        {"a byte of its name changed", [](std::string b) { b[b.size() - 8] ^= 0x01; return b; }},
        {"a length past the end", [](std::string b) { b[b.size() - lastEntry] = 0x7F; return b; }},
    };
    for (const auto& torn : kTorn) {
        SCOPED_TRACE(torn.name);
        InstallJournalRecord read;
        ASSERT_TRUE(ParseInstallJournal(torn.damage(bytes), read));
        EXPECT_TRUE(read.torn);
        ASSERT_EQ(read.entries.size(), 3u);
        EXPECT_EQ(read.entries[2].kind, InstallJournalKind::FolderMade);
    }

    // Without a whole first entry nothing is known, not even the folder.
    InstallJournalRecord none;
    EXPECT_FALSE(ParseInstallJournal(bytes.substr(0, 20), none));
    EXPECT_FALSE(ParseInstallJournal(std::string(), none));
}

// Names that would lead out of the folder are damage, whatever the
// checksum says: the journal ends before them.
TEST(InstallJournal, ANameLeadingOutOfTheFolderEndsTheJournal)
{
    ScratchFolder root(L"journal-names");
    ScratchKey key;
    const std::wstring folder = root / L"Add-on";
    ASSERT_TRUE(CreateDirectoryTree(folder + L"\\" + kAside));
    InstallFolder held;
    held.Name(folder);
    ASSERT_EQ(held.Hold(), "");
    for (const wchar_t* name : {L"..\\outside.txt", L"a\\..\\..\\b", L"C:\\x", L"\\rooted", L"a\\\\b", L"a/../b"}) {
        for (const bool asPlaceAside : {false, true}) {
            SCOPED_TRACE(WideToAnsi(name) + (asPlaceAside ? " as the place aside" : ""));
            InstallJournal journal;
            ASSERT_TRUE(journal.Begin(held, kAside, key.Path()));
            journal.NoteMoved(L"inside.txt", L"0\\inside.txt");
            if (asPlaceAside)
                journal.NoteMoved(L"other.txt", name);
            else
                journal.NoteMoved(name, L"0\\other.txt");
            journal.Keep();
            const std::wstring path = folder + L"\\InstallerTemp\\" + InstallJournal::NameFor(kGuid);
            InstallJournalRecord record;
            ASSERT_TRUE(ParseInstallJournal(ReadWhole(path), record));
            EXPECT_TRUE(record.torn);
            ASSERT_EQ(record.entries.size(), 1u);
            EXPECT_EQ(record.entries[0].below, L"inside.txt");
            ASSERT_TRUE(DeleteFileW(path.c_str()));
        }
    }
}

namespace {

// Journal bytes made by hand, framed as the writer frames them: what a
// damaged or foreign journal may hold that the writer never writes.
void PutU32(std::string& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void PutText(std::string& out, const std::wstring& text, uint32_t count)
{
    PutU32(out, count);
    for (wchar_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
}

std::string Framed(const std::string& body)
{
    uint32_t hash = 2166136261u;
    for (char c : body) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 16777619u;
    }
    std::string entry;
    PutU32(entry, static_cast<uint32_t>(body.size()));
    entry += body;
    PutU32(entry, hash);
    return entry;
}

std::string Header(uint32_t format)
{
    std::string body = "H";
    PutU32(body, format);
    PutText(body, L"C:\\Add-on", 9);
    for (uint32_t part : {1u, 2u, 3u})
        PutU32(body, part);
    PutText(body, kAside, static_cast<uint32_t>(kAside.size()));
    return Framed(body);
}

std::string Moved(const std::wstring& below, uint32_t count)
{
    std::string body = "V";
    PutText(body, below, count);
    PutText(body, L"0\\" + below, static_cast<uint32_t>(below.size() + 2));
    return Framed(body);
}

} // namespace

// Only the formats this setup knows are read: the current one and the
// earlier release's, whose moves it still finishes.  A name whose length
// passes its entry ends the journal there, whatever lies beyond the entry.
TEST(InstallJournal, ReadsOnlyKnownFormatsAndNoNamePastItsEntry)
{
    const struct {
        const char* name;
        std::string bytes;
        bool read;
        size_t entries;
        bool torn;
    } kCases[] = {
        {"the current format", Header(2) + Moved(L"a.txt", 5), true, 1, false},
        {"the earlier release's format", Header(1) + Moved(L"a.txt", 5), true, 1, false},
        {"a later format", Header(3) + Moved(L"a.txt", 5), false, 0, false},
        {"no format", Header(0) + Moved(L"a.txt", 5), false, 0, false},
        {"a name's length past its entry, another entry after it",
         Header(2) + Moved(L"a.txt", 5) + Moved(L"b.txt", 40) + Moved(L"c.txt", 5), true, 1, true},
        {"a name's length far past the end of the journal",
         Header(2) + Moved(L"a.txt", 5) + Moved(L"b.txt", 0x7FFFFFF0u), true, 1, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        InstallJournalRecord record;
        EXPECT_EQ(ParseInstallJournal(c.bytes, record), c.read);
        if (!c.read)
            continue;
        EXPECT_EQ(record.torn, c.torn);
        ASSERT_EQ(record.entries.size(), c.entries);
        EXPECT_EQ(record.entries[0].below, L"a.txt");
    }
}

// An earlier file moves only once the journal that brings it back names it
// on the disk: by the published plan, at its item's place, or by an entry
// of its own written before the move, which stays even when the move then
// fails.  Without either, the move is refused and the file stays.
TEST(InstallJournal, NoEarlierFileMovesBeforeItsEntryIsOnTheDisk)
{
    std::vector<std::wstring> plan;
    for (int i = 0; i < 250; ++i)
        plan.push_back(L"data\\f" + std::to_wstring(i) + L".bin");
    plan[201] = L"readme.txt";
    const struct {
        const char* name;
        bool journalMade;
        bool planned;
        bool published;
        bool placeTaken; // something already at the file's place aside
        bool moves;
        const wchar_t* aside; // where it went, below the aside folder
        bool entryOfItsOwn;
    } kCases[] = {
        {"a planned name", true, true, true, false, true, L"2\\readme.txt", false},
        {"a name the plan does not hold", true, false, true, false, true, L"0\\readme.txt", true},
        {"a move that fails after its entry", true, false, true, true, false, nullptr, true},
        {"a journal not yet published", true, true, false, false, false, nullptr, false},
        {"a journal that could not be made", false, false, false, false, false, nullptr, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ScratchFolder root(L"journal-first");
        ScratchKey key;
        const std::wstring folder = root / L"Add-on";
        PlantFile(folder + L"\\readme.txt", "readme 1.0");
        CreatedFolders made;
        ASSERT_TRUE(made.Create(folder + L"\\" + kAside));
        const std::wstring journalPath = folder + L"\\InstallerTemp\\" + InstallJournal::NameFor(kGuid);
        if (!c.journalMade) {
            ASSERT_TRUE(CreateDirectoryW(journalPath.c_str(), nullptr));
        }
        if (c.placeTaken)
            PlantFile(folder + L"\\" + kAside + L"\\0\\readme.txt", "in the way");
        InstallFolder held;
        held.Name(folder);
        ASSERT_EQ(held.Hold(), "");
        ReplacedFiles replaced;
        replaced.Begin(held, kAside, made);
        InstallJournal journal;
        EXPECT_EQ(journal.Begin(held, kAside, key.Path()), c.journalMade);
        if (!c.journalMade) {
            EXPECT_NE(journal.LastError(), static_cast<DWORD>(ERROR_SUCCESS));
        }
        replaced.SetJournal(&journal);
        if (c.planned) {
            ASSERT_TRUE(replaced.Plan(plan));
        }
        if (c.published) {
            ASSERT_TRUE(journal.Publish());
        }

        const bool moved = replaced.MoveAside(folder + L"\\readme.txt");
        const DWORD error = GetLastError();

        EXPECT_EQ(moved, c.moves);
        if (!moved) {
            EXPECT_NE(error, static_cast<DWORD>(ERROR_SUCCESS));
        }
        EXPECT_EQ(ReadWhole(folder + L"\\readme.txt"), c.moves ? "<none>" : "readme 1.0");
        if (c.aside) {
            EXPECT_EQ(ReadWhole(folder + L"\\" + kAside + L"\\" + c.aside), "readme 1.0");
        }
        journal.Keep();
        if (!c.journalMade)
            continue;
        InstallJournalRecord record;
        ASSERT_TRUE(ParseInstallJournal(ReadWhole(journalPath), record));
        EXPECT_EQ(record.planned.size(), c.planned ? plan.size() : 0u);
        bool entry = false;
        for (const InstallJournalEntry& e : record.entries)
            entry = entry || (e.kind == InstallJournalKind::Moved && e.below == L"readme.txt");
        EXPECT_EQ(entry, c.entryOfItsOwn);
        std::vector<std::wstring> notBack;
        replaced.PutBack(notBack);
    }
}

// A file at an earlier file's name that another program holds while the
// next run finishes: one the run proves its own and whose delete is shared
// goes out of the way, and the earlier file is back in that very run; one
// whose delete is not shared keeps the earlier file aside and the record
// with it, and the run after the program let go puts it back.
TEST(InterruptedInstall, AFileHeldDuringTheFinishMovesAsideOrWaitsForTheNextRun)
{
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const struct {
        const char* name;
        const wchar_t* held;
        DWORD share;
        bool lastEntryTorn; // the journal no longer proves the half-written file
        bool valueStays;    // after the finish while it is held
    } kCases[] = {
        {"the run's written file, its delete shared", L"readme.txt", kShareAll, false, false},
        {"the run's half-written file, its delete not shared", L"data\\big.bin", FILE_SHARE_READ | FILE_SHARE_WRITE,
         false, true},
        {"a file the journal cannot prove, its delete not shared", L"data\\big.bin",
         FILE_SHARE_READ | FILE_SHARE_WRITE, true, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ScratchFolder root(L"interrupted-held");
        ScratchKey key;
        const std::wstring folder = root / L"Add-on";
        const std::map<std::wstring, std::string> before = PlantEarlierInstall(folder);
        InterruptedRun run;
        RunAndCutOff(folder, key.Path(), run);
        if (c.lastEntryTorn)
            CutJournal(run.journalPath, 3);
        const std::wstring held = folder + L"\\" + c.held;
        HANDLE holder = CreateFileW(held.c_str(), GENERIC_READ, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);

        FinishInterruptedInstalls(key.Path());

        EXPECT_EQ(HasValue(key.Path()), c.valueStays);
        if (!c.valueStays) {
            EXPECT_EQ(ReadWhole(held), before.at(c.held));
        }
        CloseHandle(holder);

        FinishInterruptedInstalls(key.Path());

        EXPECT_FALSE(HasValue(key.Path()));
        const std::map<std::wstring, std::string> after = Tree(folder);
        for (const auto& file : before)
            EXPECT_EQ(after.count(file.first) ? after.at(file.first) : "<none>", file.second) << WideToAnsi(file.first);
    }
}
