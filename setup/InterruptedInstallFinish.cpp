#include "setup/InterruptedInstallFinish.h"

#include <windows.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "foundation/FolderIdentity.h"
#include "foundation/LinkFreeFolder.h"
#include "foundation/Log.h"
#include "foundation/PathUtil.h"
#include "foundation/TextConv.h"
#include "foundation/libhelmkit/HelmScopedHandle.h"
#include "setup/CreatedFolders.h"
#include "setup/FolderJudgement.h"
#include "setup/InstallFolder.h"
#include "setup/InstallJournal.h"
#include "setup/InstallTakeBack.h"
#include "setup/InstallTarget.h"
#include "setup/InterruptedInstalls.h"
#include "setup/ReplacedFiles.h"
#include "setup/TakeBackSequence.h"
#include "setup/UninstallEntryValues.h"

namespace {

// The made folders a journal names that are the run's own: the install
// folder and its parents, or its aside folders, each reached by the names
// that lead to it.  Anything else a damaged journal names stays.
std::vector<CreatedFolders::Made> OwnMadeFolders(const std::vector<CreatedFolders::Made>& made,
                                                 const std::wstring& folder, bool forAside)
{
    const std::wstring folderText = FolderText(folder);
    const std::wstring asideText = FolderText(JoinNames(folder, kAsideFolderName));
    std::vector<CreatedFolders::Made> own;
    for (const CreatedFolders::Made& one : made) {
        const std::wstring text = FolderText(one.strPath);
        if (text.empty() || text != FolderText(JoinNames(one.strBase, one.strBelow)))
            continue;
        if (forAside ? FolderTextEqualsOrContains(asideText, text) : FolderTextEqualsOrContains(text, folderText))
            own.push_back(one);
    }
    return own;
}

// Why a journal that could not be read never will be, or null when a later
// try may read it (another program holds it, its drive does not answer).
const char* WhyNeverReadable(const LinkFreeFolder& parent, const std::wstring& name, DWORD error)
{
    if (parent.WasLink() || error == ERROR_REPARSE_TAG_MISMATCH)
        return "it is reached through a link";
    if (error == ERROR_TOO_MANY_LINKS)
        return "it has a second name";
    if (error == ERROR_FILE_TOO_LARGE)
        return "it is larger than any journal of this setup";
    if (error == ERROR_DIRECTORY)
        return "the folder it would be in is no folder";
    if (parent.IsOpen()) {
        const DWORD attributes = GetFileAttributesW(parent.PathOf(name).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
            return "it is a folder or a link";
    }
    return nullptr;
}

// The journal's bytes, read from the held folder without passing a link.
// never: why no later try can read it either, when that is so.
bool ReadJournal(const std::wstring& folder, const FileIdentity& identity, const std::wstring& name,
                 std::string& bytes, DWORD& error, const char*& never)
{
    never = nullptr;
    LinkFreeFolder parent;
    if (!parent.Open(folder, kAsideFolderName, false, false, &identity)) {
        error = parent.GetLastError();
        never = WhyNeverReadable(parent, name, error);
        return false;
    }
    const libhelmkit::ScopedHandle file(
        parent.OpenFile(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, LinkFreeCreate::OpenExisting));
    if (!file.IsValid()) {
        error = parent.GetLastError();
        never = WhyNeverReadable(parent, name, error);
        return false;
    }
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart > kLargestInstallJournal) {
        error = size.QuadPart > kLargestInstallJournal ? ERROR_FILE_TOO_LARGE : GetLastError();
        never = WhyNeverReadable(parent, name, error);
        return false;
    }
    bytes.resize(static_cast<size_t>(size.QuadPart));
    size_t at = 0;
    while (at < bytes.size()) {
        DWORD read = 0;
        if (!ReadFile(file.Get(), &bytes[at], static_cast<DWORD>(bytes.size() - at), &read, nullptr)) {
            error = GetLastError();
            return false;
        }
        if (read == 0)
            break;
        at += read;
    }
    bytes.resize(at);
    return true;
}

// What the next run says of each stage of a cut-off run's take-back, and
// how that run's record ends: its journal goes, then the folders made for
// it.
class FinishReport final : public TakeBackReport
{
public:
    FinishReport(const InstallJournalRecord& record, const std::wstring& folder, const FileIdentity& identity,
                 const std::wstring& journalName)
        : m_record(record), m_folder(folder), m_identity(identity), m_journalName(journalName),
          m_folderText(WideToAnsi(folder))
    {
    }

    void PutBack(bool, const std::vector<std::wstring>&, const std::vector<std::wstring>& atRestart) override
    {
        for (const std::wstring& path : atRestart)
            LogPrintf("In use, removed at the next restart: (%s).\n", WideToAnsi(path).c_str());
    }

    void WrittenTakenBack(bool) override {}

    bool EndRecord(std::vector<std::wstring>&) override
    {
        if (!InstallJournal::Remove(m_folder, m_identity, m_journalName)) {
            LogPrintf("The journal of an interrupted install in (%s) cannot be removed (error %lu); the next run "
                      "tries again.\n",
                      m_folderText.c_str(), GetLastError());
            return false;
        }
        // The journal kept the aside folder's parent, and with it the
        // folders made for the install, from going.
        CreatedFolders made;
        made.Adopt(OwnMadeFolders(m_record.madeForFolder, m_folder, false));
        made.Adopt(OwnMadeFolders(m_record.madeForAside, m_folder, true));
        made.Remove();
        LogPrintf("Finished the take-back of an interrupted install in (%s).\n", m_folderText.c_str());
        return true;
    }

    void KeepRecord(const std::vector<std::wstring>& notBack) override
    {
        LogPrintf("Could not finish the take-back of an interrupted install in (%s); the next run tries again.\n",
                  m_folderText.c_str());
        for (const std::wstring& name : notBack)
            LogPrintf("Not put back: (%s).\n", WideToAnsi(name).c_str());
    }

private:
    const InstallJournalRecord& m_record;
    const std::wstring m_folder;
    const FileIdentity m_identity;
    const std::wstring m_journalName;
    const std::string m_folderText;
};

// What the cut-off run's take-back would have done: its files removed where
// the record proves them its own, the earlier files put back, the aside
// folder removed, and then its record.  True when the record has ended.
bool TakeBack(InstallFolder& folder, const FileIdentity& identity, const InstallJournalRecord& record,
              const std::wstring& journalName)
{
    CreatedFolders forFolder;
    forFolder.Adopt(OwnMadeFolders(record.madeForFolder, folder.Path(), false));
    InstallTakeBack takeBack;
    takeBack.Record(folder, forFolder);
    takeBack.Rebuild(record);
    // A file of the run that another program holds leaves its name as it
    // would have in the run itself.
    takeBack.MoveHeldFilesInto(record.asideBelow);
    CreatedFolders forAside;
    forAside.Adopt(OwnMadeFolders(record.madeForAside, folder.Path(), true));
    ReplacedFiles replaced;
    replaced.Begin(folder, record.asideBelow, forAside);
    replaced.Rebuild(record);
    const std::wstring path = folder.Path();
    FinishReport report(record, path, identity, journalName);
    return TakeBackInstall(takeBack, replaced, folder, report);
}

// The cut-off run had succeeded: only what it moved aside is left to remove.
void Discard(InstallFolder& folder, const InstallJournalRecord& record)
{
    CreatedFolders none;
    ReplacedFiles replaced;
    replaced.Begin(folder, record.asideBelow, none);
    replaced.Rebuild(record);
    std::vector<std::wstring> atRestart;
    replaced.Discard(atRestart);
    for (const std::wstring& path : atRestart)
        LogPrintf("In use, removed at the next restart: (%s).\n", WideToAnsi(path).c_str());
}

// Whether the value names the journal its own folder would hold.
bool NamesItsJournal(const InterruptedInstall& install)
{
    return !install.name.empty() && install.name.find_first_of(L"\\/:") == std::wstring::npos &&
           FolderText(install.journal) ==
               FolderText(JoinNames(JoinNames(install.folder, kAsideFolderName), InstallJournal::NameFor(install.name)));
}

// Whether the journal is whole enough to be the one the value names.
bool IsRecordOf(const InstallJournalRecord& record, const InterruptedInstall& install)
{
    return FolderText(record.folder) == FolderText(install.folder) &&
           FolderText(record.asideBelow) == FolderText(JoinNames(kAsideFolderName, install.name));
}

// The folder is gone only where its volume is there and the folder is not:
// a drive that is away (not mounted or not unlocked yet, a removable disk
// taken out, a share out of reach) brings the folder back with it.
bool IsGoneFromItsVolume(const std::wstring& folder)
{
    std::wstring root;
    std::wstring below;
    if (!SplitAtRoot(folder, root, below) || GetDriveTypeW(root.c_str()) == DRIVE_NO_ROOT_DIR)
        return false;
    const DWORD rootAttributes = GetFileAttributesW(root.c_str());
    if (rootAttributes == INVALID_FILE_ATTRIBUTES || (rootAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return false;
    return GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES && IsNotFoundError(GetLastError());
}

// The install's own rules for its folder, as the finish applies them before
// it touches anything: the reason the folder is refused, or empty.  The
// folder holds the cut-off run's files by nature: whose folder it is
// counts, not what it holds.
std::string JudgeRecordFolder(const std::wstring& folder)
{
    InstallTargetFacts facts;
    facts.folder = folder;
    facts.setupFolders = GetSetupOwnFolders();
    const InstallTargetVerdict verdict = JudgeInstallTarget(facts, GetProtectedFolders());
    return verdict.allowed ? std::string() : verdict.reason;
}

// The folder could not be held: true when the record ends (the folder is
// gone, or a link stands on its path now), false when it waits.
bool EndsUnheld(const InstallFolder& folder, const std::string& folderText, const std::string& unheld)
{
    if (folder.Held().WasLink()) {
        LogPrintf("The folder of an interrupted install is reached through a link now (%s): no run can finish it; "
                  "its record ends, nothing of it is touched.\n",
                  folderText.c_str());
        return true;
    }
    if (IsGoneFromItsVolume(folder.Path())) {
        LogPrintf("The folder of an interrupted install is gone (%s): nothing is left to finish.\n",
                  folderText.c_str());
        return true;
    }
    LogPrintf("The folder of an interrupted install cannot be reached (%s): %s; the next run tries again.\n",
              folderText.c_str(), unheld.c_str());
    return false;
}

// An earlier cut-off install of the held folder, replaced by one that has
// succeeded there: what it moved aside goes, as the later install's own
// replaced files went.  True when its record can go.
bool EndReplaced(InstallFolder& folder, const FileIdentity& identity, const InterruptedInstall& install)
{
    const std::string folderText = WideToAnsi(install.folder);
    const std::wstring name = InstallJournal::NameFor(install.name);
    std::string bytes;
    DWORD error = ERROR_SUCCESS;
    const char* never = nullptr;
    if (!ReadJournal(folder.Path(), identity, name, bytes, error, never))
        return IsNotFoundError(error);
    InstallJournalRecord record;
    if (!ParseInstallJournal(bytes, record) || !IsRecordOf(record, install) || !(record.folderIdentity == identity))
        return false;
    Discard(folder, record);
    if (!InstallJournal::Remove(install.folder, identity, name)) {
        LogPrintf("The journal of an interrupted install in (%s) cannot be removed (error %lu); the next run tries "
                  "again.\n",
                  folderText.c_str(), GetLastError());
        return false;
    }
    LogPrintf("Removed the files an interrupted install had moved aside in (%s): the install that has succeeded "
              "there replaces it.\n",
              folderText.c_str());
    return true;
}

// The last write of the value's journal: a journal is written only by its
// own run, and every run starts after the runs before it had ended, so a
// later one's journal was written later.  0 when it cannot be read.
ULONGLONG JournalTime(const InterruptedInstall& install)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(install.journal.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

// Ends the other records of the held folder that replaced(record) picks:
// an install that succeeded there replaces them.
void EndRecordsOf(const std::wstring& keyPath, InstallFolder& folder,
                  const std::function<bool(const InterruptedInstall&)>& replaced)
{
    FileIdentity identity;
    if (!folder.IsHeld() || !folder.Held().GetIdentity(identity))
        return;
    const std::wstring folderText = FolderText(folder.Path());
    for (const InterruptedInstall& install : ListInterruptedInstalls(keyPath)) {
        if (FolderText(install.folder) != folderText || !NamesItsJournal(install) || !replaced(install))
            continue;
        if (EndReplaced(folder, identity, install))
            RemoveInterruptedInstall(keyPath, install.name);
    }
}

// True when the value can go: the install is finished, or nothing of it can
// ever be finished.
bool FinishOne(const std::wstring& keyPath, const InterruptedInstall& install)
{
    const std::string folderText = WideToAnsi(install.folder);
    const std::wstring name = InstallJournal::NameFor(install.name);
    if (!NamesItsJournal(install)) {
        LogPrintf("An interrupted install's value names no journal of its folder (%s): it is dropped.\n",
                  folderText.c_str());
        return true;
    }
    InstallFolder folder;
    folder.Name(install.folder);
    const std::string unheld = folder.Hold();
    if (!unheld.empty())
        return EndsUnheld(folder, folderText, unheld);
    const std::string refusal = JudgeRecordFolder(install.folder);
    if (!refusal.empty()) {
        LogPrintf("The folder of an interrupted install is one no install may go into: %s; its record ends, "
                  "nothing of it is touched.\n",
                  refusal.c_str());
        return true;
    }
    FileIdentity identity;
    folder.Held().GetIdentity(identity);
    std::string bytes;
    DWORD error = ERROR_SUCCESS;
    const char* never = nullptr;
    if (!ReadJournal(folder.Path(), identity, name, bytes, error, never)) {
        if (IsNotFoundError(error)) {
            LogPrintf("The journal of an interrupted install in (%s) is gone: nothing is left to finish.\n",
                      folderText.c_str());
            return true;
        }
        if (never) {
            LogPrintf("The journal of an interrupted install in (%s) can never be read, %s: its record ends, "
                      "nothing of it is touched.\n",
                      folderText.c_str(), never);
            return true;
        }
        LogPrintf("The journal of an interrupted install in (%s) cannot be read (error %lu); the next run tries "
                  "again.\n",
                  folderText.c_str(), error);
        return false;
    }
    InstallJournalRecord record;
    if (!ParseInstallJournal(bytes, record) || !IsRecordOf(record, install)) {
        LogPrintf("The journal of an interrupted install in (%s) is damaged: nothing of it is finished.\n",
                  folderText.c_str());
        return true;
    }
    if (!(record.folderIdentity == identity)) {
        LogPrintf("The folder (%s) is no longer the one an interrupted install wrote into: nothing of it is "
                  "finished.\n",
                  folderText.c_str());
        return true;
    }
    if (record.torn)
        LogPrintf("The journal of an interrupted install in (%s) ends in a torn entry: the %u whole entries before "
                  "it count.\n",
                  folderText.c_str(), static_cast<unsigned>(record.entries.size()));

    if (!record.succeeded)
        return TakeBack(folder, identity, record, name);
    // Cut off before its uninstall entry was written, perhaps: the entry
    // names the release whose files are in the folder.
    if (!record.entry.key.empty()) {
        WriteUninstallEntryValues(record.entry);
        LogPrintf("Wrote the uninstall entry (%s) of an interrupted install that had succeeded in (%s).\n",
                  record.entry.key.c_str(), folderText.c_str());
    }
    Discard(folder, record);
    // Records of earlier installs of the folder that no run could
    // finish are replaced by this one, as its own run would have ended
    // them: none of them may put an earlier file into it.
    const ULONGLONG written = JournalTime(install);
    EndRecordsOf(keyPath, folder, [&](const InterruptedInstall& other) {
        return other.name != install.name && JournalTime(other) < written;
    });
    folder.Release();
    if (!InstallJournal::Remove(install.folder, identity, name)) {
        LogPrintf("The journal of an interrupted install in (%s) cannot be removed (error %lu); the next run tries "
                  "again.\n",
                  folderText.c_str(), GetLastError());
        return false;
    }
    LogPrintf("Finished the removal of the files an interrupted install had replaced in (%s).\n", folderText.c_str());
    return true;
}

} // namespace

void FinishInterruptedInstalls(const std::wstring& keyPath)
{
    // The latest first, as the take-backs of the runs themselves would have
    // gone: a run that succeeded ends the records before it in its folder,
    // and is never undone by one of them.
    const std::vector<InterruptedInstall> installs = ListInterruptedInstalls(keyPath);
    std::vector<std::pair<ULONGLONG, size_t>> order;
    for (size_t i = 0; i < installs.size(); ++i)
        order.emplace_back(JournalTime(installs[i]), i);
    std::sort(order.begin(), order.end(), std::greater<std::pair<ULONGLONG, size_t>>());
    for (const auto& at : order) {
        const InterruptedInstall& install = installs[at.second];
        const std::vector<InterruptedInstall> left = ListInterruptedInstalls(keyPath);
        const bool ended = std::none_of(left.begin(), left.end(),
                                        [&](const InterruptedInstall& one) { return one.name == install.name; });
        if (!ended && FinishOne(keyPath, install))
            RemoveInterruptedInstall(keyPath, install.name);
    }
}

void EndInterruptedInstallsOf(const std::wstring& keyPath, InstallFolder& folder, const std::wstring& ownName)
{
    EndRecordsOf(keyPath, folder, [&](const InterruptedInstall& other) { return other.name != ownName; });
}
