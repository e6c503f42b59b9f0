#include "setup/InstallTakeBack.h"

#include <winternl.h>

#include <algorithm>

#include "foundation/LinkFreeFolder.h"
#include "foundation/libhelmkit/HelmScopedHandle.h"
#include "foundation/PathUtil.h"
#include "foundation/StringUtil.h"
#include "setup/InstallJournal.h"

namespace {

size_t Depth(const std::wstring& below)
{
    return static_cast<size_t>(std::count(below.begin(), below.end(), L'\\'));
}

// "a\b\c" is the name "c" in the folder "a\b"; "c" is in the folder itself.
std::wstring NameOf(const std::wstring& below)
{
    std::wstring parent, name;
    SplitParentAndName(below, parent, name);
    return name;
}

// The system refuses to delete a read-only file: its attribute goes first,
// on the handle that then deletes it.
bool MarkForDeletion(HANDLE file)
{
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = TRUE;
    if (SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof(disposition)))
        return true;
    FILE_BASIC_INFO basic = {};
    if (GetLastError() != ERROR_ACCESS_DENIED ||
        !GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof(basic)) ||
        !(basic.FileAttributes & FILE_ATTRIBUTE_READONLY))
        return false;
    basic.FileAttributes &= ~FILE_ATTRIBUTE_READONLY;
    if (basic.FileAttributes == 0)
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof(basic)) &&
           SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof(disposition));
}

} // namespace

bool InstallTakeBack::FileState::operator==(const FileState& other) const
{
    return identity == other.identity && size == other.size && lastWrite == other.lastWrite;
}

bool InstallTakeBack::ReadFileStateOnVolume(HANDLE file, DWORD volume, FileState& state)
{
    // Class by class: GetFileInformationByHandle would give the same values
    // but also asks the volume, which takes Wine long for every file.
    IO_STATUS_BLOCK status = {};
    FILE_INTERNAL_INFORMATION index = {};
    FILE_STANDARD_INFO standard = {};
    FILE_BASIC_INFO basic = {};
    if (!NT_SUCCESS(NtQueryInformationFile(file, &status, &index, sizeof(index), FileInternalInformation)) ||
        !GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof(standard)) ||
        !GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof(basic)))
        return false;
    state.identity.volume = volume;
    state.identity.indexHigh = static_cast<DWORD>(index.IndexNumber.HighPart);
    state.identity.indexLow = index.IndexNumber.LowPart;
    state.size = static_cast<ULONGLONG>(standard.EndOfFile.QuadPart);
    state.lastWrite = static_cast<ULONGLONG>(basic.LastWriteTime.QuadPart);
    state.creationTime = static_cast<ULONGLONG>(basic.CreationTime.QuadPart);
    state.changeTime = static_cast<ULONGLONG>(basic.ChangeTime.QuadPart);
    return true;
}

bool InstallTakeBack::ReadWrittenFileState(HANDLE file, DWORD volume, FileState& state)
{
    if (ReadFileStateOnVolume(file, volume, state))
        return true;
    // A handle open only for writing may not read attributes: a second
    // one, closed at once, does.
    const libhelmkit::ScopedHandle reopened(
        ReOpenFile(file, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0));
    return reopened.IsValid() && ReadFileStateOnVolume(reopened.Get(), volume, state);
}

void InstallTakeBack::Record(const InstallFolder& folder, CreatedFolders& made)
{
    Forget();
    std::lock_guard<std::mutex> lock(m_lock);
    m_folder = folder.Path();
    m_folderComparable = ComparablePath(m_folder);
    m_folderKnown = folder.IsHeld() && folder.Held().GetIdentity(m_folderIdentity);
    m_made.TakeOver(made);
}

void InstallTakeBack::Forget()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_folder.clear();
    m_folderComparable.clear();
    m_folderKnown = false;
    m_written.clear();
    m_writtenAt.clear();
    m_lost = false;
    m_heldFilesBelow.clear();
    m_made.KeepAll();
    m_journal = nullptr;
    m_rebuilt = false;
}

void InstallTakeBack::MoveHeldFilesInto(const std::wstring& asideBelow)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_heldFilesBelow = asideBelow;
}

namespace {
const wchar_t kTakenBackPrefix[] = L"taken back ";
}

bool InstallTakeBack::IsTakenBackName(const std::wstring& name)
{
    return StartsWithNoCase(name, kTakenBackPrefix);
}

bool InstallTakeBack::IsRecorded() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return !m_folder.empty();
}

size_t InstallTakeBack::Count() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_folder.empty() ? 0 : m_written.size();
}

bool InstallTakeBack::NamesBelowFolder(const std::wstring& path, std::wstring& below) const
{
    return NamesBelowComparableFolder(m_folderComparable, path, below);
}

void InstallTakeBack::Note(const Written& written)
{
    // A name written again (the engine replaces its own file) stands for
    // the latest file only.
    const std::wstring key = LowerCase(written.below) + (written.folder ? L"\\" : L"");
    const auto found = m_writtenAt.find(key);
    if (found != m_writtenAt.end()) {
        Written& earlier = m_written[found->second];
        earlier.known = written.known;
        earlier.identity = written.identity;
        earlier.state = written.state;
        earlier.createdKnown = written.createdKnown;
        earlier.cutOff = written.cutOff;
        return;
    }
    m_writtenAt.emplace(key, m_written.size());
    m_written.push_back(written);
}

void InstallTakeBack::OnFileCreated(const std::wstring& path, HANDLE file)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_folder.empty())
        return;
    // Only the name yet: the file is known once it is written whole.
    Written written;
    if (!NamesBelowFolder(path, written.below)) {
        m_lost = true;
        return;
    }
    // A run cut off now leaves the file half written: what proves it the
    // step's is read while the step's handle still shows which file it is.
    if (m_journal && m_folderKnown && ReadWrittenFileState(file, m_folderIdentity.volume, written.state)) {
        written.createdKnown = true;
        m_journal->NoteCreated(written.below, written.state.identity, written.state.creationTime);
    }
    Note(written);
}

void InstallTakeBack::OnFileWritten(const std::wstring& path, HANDLE file)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_folder.empty())
        return;
    // Read from the writer's own handle: the file at the name may be
    // another one a moment later.  The volume is the folder's: a file that
    // a link in an earlier install's folder put on another one is never
    // reached by the take-back's link-free walk, whatever its record says.
    Written written;
    written.known = m_folderKnown && NamesBelowFolder(path, written.below) &&
                    ReadWrittenFileState(file, m_folderIdentity.volume, written.state);
    if (!written.known) {
        m_lost = true;
        return;
    }
    Note(written);
    if (m_journal)
        m_journal->NoteWritten(written.below, written.state.identity, written.state.size, written.state.lastWrite);
}

void InstallTakeBack::OnFolderMade(const std::wstring& path)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_folder.empty())
        return;
    Written written;
    written.folder = true;
    LinkFreeFolder made;
    written.known = m_folderKnown && NamesBelowFolder(path, written.below) &&
                    made.Open(m_folder, written.below, false, false, &m_folderIdentity) &&
                    made.GetIdentity(written.identity);
    if (!written.known) {
        m_lost = true;
        return;
    }
    Note(written);
    if (m_journal)
        m_journal->NoteFolderMade(written.below, written.identity);
}

void InstallTakeBack::SetJournal(InstallJournal* journal)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_journal = m_folder.empty() ? nullptr : journal;
    if (m_journal)
        m_journal->NoteMadeFolders(false, m_made.Export());
}

void InstallTakeBack::Rebuild(const InstallJournalRecord& record)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_folder.empty())
        return;
    m_rebuilt = true;
    for (const InstallJournalEntry& entry : record.entries) {
        Written written;
        written.below = entry.below;
        switch (entry.kind) {
        case InstallJournalKind::Created:
            written.createdKnown = true;
            written.state.identity = entry.identity;
            written.state.creationTime = entry.time;
            break;
        case InstallJournalKind::Written:
            written.known = true;
            written.state.identity = entry.identity;
            written.state.size = entry.size;
            written.state.lastWrite = entry.time;
            break;
        case InstallJournalKind::FolderMade:
            written.folder = true;
            written.known = true;
            written.identity = entry.identity;
            break;
        default:
            continue;
        }
        Note(written);
    }
    NoteCutOffItem(record);
}

void InstallTakeBack::NoteCutOffItem(const InstallJournalRecord& record)
{
    // A run may be cut off between creating a file and noting it.  The
    // engine makes the package's items in the order of the plan, so the
    // file it was making then is at the first planned name past the last
    // one noted (items that are folders stand between them at times).
    std::unordered_map<std::wstring, size_t> placeOf;
    for (size_t i = 0; i < record.planned.size(); ++i)
        placeOf.emplace(LowerCase(record.planned[i]), i);
    size_t next = 0;
    bool anyCreated = false;
    ULONGLONG latestCreated = 0;
    for (const InstallJournalEntry& entry : record.entries) {
        if (entry.kind == InstallJournalKind::Moved)
            continue;
        const auto place = placeOf.find(LowerCase(entry.below));
        if (place != placeOf.end())
            next = std::max(next, place->second + 1);
        if (entry.kind == InstallJournalKind::Created) {
            anyCreated = true;
            latestCreated = std::max(latestCreated, entry.time);
        }
    }
    // With no created file noted, nothing tells the run's file from an
    // earlier one.  A half-written file at the last name noted is the one
    // the run was making.
    if (!anyCreated)
        return;
    if (next > 0) {
        const auto last = m_writtenAt.find(LowerCase(record.planned[next - 1]));
        if (last != m_writtenAt.end() && m_written[last->second].createdKnown)
            return;
    }
    for (; next < record.planned.size(); ++next) {
        const DWORD attributes = GetFileAttributesW(LongPathForm(JoinNames(m_folder, record.planned[next])).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return;
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            break;
    }
    if (next == record.planned.size())
        return;
    Written cut;
    cut.below = record.planned[next];
    cut.cutOff = true;
    cut.state.creationTime = latestCreated;
    Note(cut);
}

bool InstallTakeBack::HasWrittenName(const std::wstring& path) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::wstring below;
    return !m_folder.empty() && NamesBelowFolder(path, below) && m_writtenAt.count(LowerCase(below)) != 0;
}

bool InstallTakeBack::IsWrittenByStep(const std::wstring& path, HANDLE file) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::wstring below;
    if (m_folder.empty() || !m_folderKnown || !NamesBelowFolder(path, below))
        return false;
    const auto found = m_writtenAt.find(LowerCase(below));
    if (found == m_writtenAt.end())
        return false;
    const Written& written = m_written[found->second];
    // Read through the asker's handle, which it reached from the folder
    // without passing a link: the file is on the folder's volume.
    FileState state;
    return written.known && ReadFileStateOnVolume(file, m_folderIdentity.volume, state) && state == written.state;
}

bool InstallTakeBack::Run(std::vector<std::wstring>* madeFoldersLeft, const std::function<void()>& beforeMadeFolders)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_folder.empty())
        return true;
    const bool clean = TakeBackWritten();
    if (beforeMadeFolders)
        beforeMadeFolders();
    const std::vector<std::wstring> left = m_made.Remove();
    if (madeFoldersLeft)
        madeFoldersLeft->insert(madeFoldersLeft->end(), left.begin(), left.end());
    return clean;
}

bool InstallTakeBack::TakeBackWritten()
{
    // Files first, a folder's at a time through one handle of it; then the
    // folders deepest first: a folder goes only when empty.
    std::vector<std::pair<std::wstring, const Written*>> files; // by their folder, lower case
    std::vector<const Written*> folders;
    for (const Written& written : m_written) {
        if (written.folder)
            folders.push_back(&written);
        else
            files.emplace_back(LowerCase(ParentOf(written.below)), &written);
    }
    std::stable_sort(files.begin(), files.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::stable_sort(folders.begin(), folders.end(),
                     [](const Written* a, const Written* b) { return Depth(a->below) > Depth(b->below); });

    bool clean = !m_lost;
    OutOfTheWay away;
    std::vector<const Written*> group;
    for (size_t first = 0; first < files.size();) {
        group.clear();
        size_t end = first;
        for (; end < files.size() && files[end].first == files[first].first; ++end)
            group.push_back(files[end].second);
        clean = TakeBackFiles(ParentOf(files[first].second->below), group, away) && clean;
        first = end;
    }
    for (const Written* folder : folders)
        clean = TakeBackFolder(*folder) && clean;
    return clean;
}

bool InstallTakeBack::TakeBackFiles(const std::wstring& parentBelow, const std::vector<const Written*>& files,
                                    OutOfTheWay& away) const
{
    if (!m_folderKnown)
        return false;
    LinkFreeFolder parent;
    if (!parent.Open(m_folder, parentBelow, false, false, &m_folderIdentity))
        return !parentBelow.empty() && IsGoneFromFolder(parent.GetLastError());
    bool clean = true;
    for (const Written* file : files)
        clean = TakeBackFile(parent, *file, away) && clean;
    return clean;
}

bool InstallTakeBack::TakeBackFile(LinkFreeFolder& parent, const Written& written, OutOfTheWay& away) const
{
    const std::wstring name = NameOf(written.below);
    constexpr DWORD kAccess = DELETE | FILE_WRITE_ATTRIBUTES;
    // Opened without sharing first: when nobody else has the file open, its
    // name goes as soon as this handle closes.
    libhelmkit::ScopedHandle file(parent.OpenFile(name, kAccess, 0, LinkFreeCreate::OpenExisting));
    const bool held = !file.IsValid() && parent.GetLastError() == ERROR_SHARING_VIOLATION;
    if (held)
        file.Reset(parent.OpenFile(name, kAccess, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   LinkFreeCreate::OpenExisting));
    if (!file.IsValid())
        return IsGoneFromFolder(parent.GetLastError());
    // Anything else at the name (someone else's file, or a file that took
    // over the number of the one written after it was deleted) stays.  The
    // file was reached from the install folder, which is still the folder
    // recorded, without passing a link or a mount point: it is on that
    // folder's volume.
    FileState state;
    if (!ReadFileStateOnVolume(file.Get(), m_folderIdentity.volume, state))
        return false;
    // Rebuilt from a journal, another file at the name is not the cut-off
    // run's, and trying again would change nothing.
    if (!IsRecordedFile(written, state))
        return m_rebuilt;
    // Another program reads it (a virus scanner, an indexer, a backup
    // agent): deleted where it is, it would keep its name until that
    // program lets go, and the earlier install's file could not go back
    // there.  Moved out of the way first, it goes from there.  One that
    // cannot be moved is still deleted, and stays at its name until then.
    const bool nameFree = !held || MoveOutOfTheWay(file.Get(), away);
    return MarkForDeletion(file.Get()) && nameFree;
}

bool InstallTakeBack::MoveOutOfTheWay(HANDLE file, OutOfTheWay& away) const
{
    if (m_heldFilesBelow.empty())
        return false;
    if (!away.folder.IsOpen() && !away.folder.Open(m_folder, m_heldFilesBelow, false, false, &m_folderIdentity))
        return false;
    // A name of its own there, beside the files moved aside (which keep the
    // names of the install folder's own files).
    constexpr unsigned kMostTries = 1000;
    for (unsigned tries = 0; tries < kMostTries; ++tries) {
        if (away.folder.MoveInto(file, kTakenBackPrefix + std::to_wstring(away.next++) + L".tmp"))
            return true;
        if (away.folder.GetLastError() != ERROR_ALREADY_EXISTS && away.folder.GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    return false;
}

bool InstallTakeBack::IsRecordedFile(const Written& written, const FileState& state)
{
    if (written.known)
        return state == written.state;
    // Created after every file before it and never written to: nothing of
    // anyone's is lost with it, whoever made it.
    if (written.cutOff)
        return state.size == 0 && state.creationTime >= written.state.creationTime;
    // A file half written when its run was cut off: the file with that
    // identity was created at that very moment.  A file system whose
    // numbers go to another file after a delete (FAT) gives the later file
    // another creation time; one that keeps no creation time of its own
    // reports its last change as it (Wine on a Unix file system), and
    // there the identity proves the file as long as it was not made before
    // the record.  (On NTFS a number given again carries a new sequence:
    // the identity alone names one file.)
    if (!written.createdKnown || !(state.identity == written.state.identity))
        return false;
    return state.creationTime == written.state.creationTime ||
           (state.creationTime == state.changeTime && state.creationTime >= written.state.creationTime);
}

bool InstallTakeBack::TakeBackFolder(const Written& written) const
{
    if (!m_folderKnown)
        return false;
    LinkFreeFolder parent;
    const std::wstring parentBelow = ParentOf(written.below);
    if (!parent.Open(m_folder, parentBelow, false, false, &m_folderIdentity))
        return !parentBelow.empty() && IsGoneFromFolder(parent.GetLastError());
    if (parent.RemoveEmptyFolder(NameOf(written.below), &written.identity) || IsGoneFromFolder(parent.GetLastError()))
        return true;
    // Rebuilt from a journal: a folder that holds what the record does not
    // prove, or that is another folder by now, stays for good.
    return m_rebuilt && (parent.GetLastError() == ERROR_DIR_NOT_EMPTY || parent.GetLastError() == ERROR_FILE_INVALID);
}

bool InstallTakeBack::IsGoneFromFolder(DWORD error) const
{
    // Not there while the folder still is: nothing of it is left to take
    // back (the engine removes a file it was cut short in).
    if (!IsNotFoundError(error))
        return false;
    LinkFreeFolder folder;
    return folder.Open(m_folder, std::wstring(), false, false, &m_folderIdentity);
}
