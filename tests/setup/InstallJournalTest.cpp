#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/TextConv.h"
#include "setup/CreatedFolders.h"
#include "setup/InstallFolder.h"
#include "setup/InstallJournal.h"
#include "../foundation/ScratchFolder.h"

// The journal from which a later run finishes an install that was cut
// off: what the writer notes, the reader gets back, up to an entry cut
// short or damaged.

namespace {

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

} // namespace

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
    journal.NoteMoved(L"readme.txt");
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

    // The last entry (the move: 4 + 1 + 4 + 20 + 4 bytes) cut at each part,
    // or one of its bytes changed.
    const size_t lastEntry = 4 + 1 + 4 + 2 * 10 + 4;
    const struct {
        const char* name;
        std::function<std::string(std::string)> damage;
    } kTorn[] = {
        {"cut in its length", [](std::string b) { return b.substr(0, b.size() - lastEntry + 2); }},
        {"cut in its name", [](std::string b) { return b.substr(0, b.size() - 10); }},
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
        SCOPED_TRACE(WideToAnsi(name));
        InstallJournal journal;
        ASSERT_TRUE(journal.Begin(held, kAside, key.Path()));
        journal.NoteMoved(L"inside.txt");
        journal.NoteMoved(name);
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
