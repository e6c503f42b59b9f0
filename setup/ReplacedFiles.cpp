#include "setup/ReplacedFiles.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

#include "foundation/FileWorkProgress.h"
#include "foundation/FolderIdentity.h"
#include "foundation/LinkFreeFolder.h"
#include "foundation/libhelmkit/HelmScopedHandle.h"
#include "foundation/PathUtil.h"
#include "foundation/StringUtil.h"
#include "setup/InstallJournal.h"

namespace {

// The aside path is longer than the file's own by the aside folder's names:
// a file near the end of what a plain path holds still moves there.
std::wstring MovablePath(const std::wstring& path)
{
    if (path.size() < MAX_PATH || StartsWithNoCase(path, L"\\\\?\\"))
        return path;
    if (StartsWithNoCase(path, L"\\\\"))
        return L"\\\\?\\UNC\\" + path.substr(2);
    return L"\\\\?\\" + path;
}

std::wstring JoinBelow(const std::wstring& first, const std::wstring& second)
{
    if (first.empty())
        return second;
    return second.empty() ? first : first + L"\\" + second;
}

std::wstring Key(std::wstring below)
{
    if (!below.empty())
        CharLowerBuffW(&below[0], static_cast<DWORD>(below.size()));
    return below;
}

bool Fail(DWORD error)
{
    SetLastError(error);
    return false;
}

} // namespace

void ReplacedFiles::Begin(const InstallFolder& folder, const std::wstring& asideBelow, CreatedFolders& made)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Reset();
    m_folder = folder.Path();
    m_folderComparable = ComparablePath(m_folder);
    m_asideBelow = asideBelow;
    m_folderKnown = folder.IsHeld() && folder.Held().GetIdentity(m_folderIdentity);
    m_made.TakeOver(made);
}

void ReplacedFiles::AskWrittenBy(const IWrittenByStep* written)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_writtenByStep = written;
}

void ReplacedFiles::Reset()
{
    CloseHeld();
    m_folder.clear();
    m_folderComparable.clear();
    m_folderKnown = false;
    m_asideBelow.clear();
    m_moved.clear();
    m_movedKeys.clear();
    m_made.KeepAll();
    m_journal = nullptr;
    m_rebuilt = false;
}

void ReplacedFiles::EndOfStep()
{
    std::lock_guard<std::mutex> lock(m_lock);
    CloseHeld();
}

size_t ReplacedFiles::Count() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_moved.size();
}

bool ReplacedFiles::NamesBelowFolder(const std::wstring& path, std::wstring& below) const
{
    if (!NamesBelowComparableFolder(m_folderComparable, path, below))
        return false;
    // Nothing of the aside folder itself is ever replaced.
    return !StartsWithNoCase(below + L"\\", m_asideBelow + L"\\");
}

bool ReplacedFiles::MoveAside(const std::wstring& path)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return MoveAsideLocked(path);
}

bool ReplacedFiles::MoveAsideLocked(const std::wstring& path)
{
    std::wstring below;
    if (!m_folderKnown || !NamesBelowFolder(path, below))
        return Fail(ERROR_BAD_PATHNAME);
    std::wstring parent;
    std::wstring name;
    SplitParentAndName(below, parent, name);
    // Held from the folder down while the file moves: none of these folders
    // can be renamed away and replaced by a link meanwhile.
    LinkFreeFolder& source = m_source;
    if (!OpenHeld(source, m_sourceBelow, parent, false))
        return Fail(source.GetLastError());
    // Written by this very step already (a package may name a file twice,
    // or two names that are one here): it is the step's to replace, and
    // only an earlier install's file goes aside to come back after a
    // failure.
    const int own = DeleteIfWrittenByStep(source, path, name);
    if (own != 0)
        return own > 0;
    if (m_movedKeys.count(Key(below)))
        return source.DeleteFile(name) || Fail(source.GetLastError());
    // Moved by its handle, under the name the folder holds it by: put back,
    // it keeps the very name it had, whatever case the package gives it.
    std::wstring actual;
    const libhelmkit::ScopedHandle entry(source.OpenToMove(name, actual));
    if (!entry.IsValid())
        return Fail(source.GetLastError());
    const std::wstring moved = JoinBelow(parent, actual);
    const std::wstring asideName = JoinBelow(std::to_wstring(m_moved.size() / kFilesPerAsideFolder), moved);
    LinkFreeFolder& aside = m_aside;
    if (!OpenHeld(aside, m_asideParentBelow, JoinBelow(m_asideBelow, ParentOf(asideName)), true))
        return Fail(aside.GetLastError());
    // In the journal before it moves: a run cut off right after the move
    // still has it put back.
    if (m_journal)
        m_journal->NoteMoved(moved, asideName);
    if (!aside.MoveInto(entry.Get(), actual))
        return Fail(aside.GetLastError());
    m_moved.push_back({moved, asideName});
    m_movedKeys.insert(Key(moved));
    return true;
}

int ReplacedFiles::DeleteIfWrittenByStep(LinkFreeFolder& source, const std::wstring& path, const std::wstring& name)
{
    // Only a name the step has written is worth an open.
    if (!m_writtenByStep || !m_writtenByStep->HasWrittenName(path))
        return 0;
    FileIdentity identity;
    {
        const libhelmkit::ScopedHandle file(source.OpenFile(
            name, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            LinkFreeCreate::OpenExisting));
        if (!file.IsValid() || !m_writtenByStep->IsWrittenByStep(path, file.Get()) ||
            !GetHandleIdentity(file.Get(), identity))
            return 0;
    }
    // That very file, should another have taken its name meanwhile.
    if (source.DeleteFile(name, &identity))
        return 1;
    SetLastError(source.GetLastError());
    return -1;
}

// The step writes a folder's files one after another: the folders of one
// move serve the next while it is in the same folder, where a walk from
// the install folder for each file would cost more than the move itself.
// Held (pinned) meanwhile, neither can be renamed away or become a link.
bool ReplacedFiles::OpenHeld(LinkFreeFolder& folder, std::wstring& openBelow, const std::wstring& below, bool create)
{
    if (folder.IsOpen() && EqualsNoCase(openBelow, below))
        return true;
    openBelow.clear();
    if (!folder.Open(m_folder, below, create, true, &m_folderIdentity))
        return false;
    openBelow = below;
    return true;
}

void ReplacedFiles::CloseHeld()
{
    m_source.Close();
    m_sourceBelow.clear();
    m_aside.Close();
    m_asideParentBelow.clear();
}

std::vector<std::vector<const ReplacedFiles::Moved*>> ReplacedFiles::MovedByFolder() const
{
    // The latest first within a folder, as they were moved; the folders in
    // the order of their names.
    std::vector<std::pair<std::wstring, const Moved*>> moved;
    moved.reserve(m_moved.size());
    for (auto it = m_moved.rbegin(); it != m_moved.rend(); ++it)
        moved.emplace_back(Key(ParentOf(it->aside)), &*it);
    std::stable_sort(moved.begin(), moved.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::vector<const Moved*>> groups;
    for (size_t i = 0; i < moved.size(); ++i) {
        if (i == 0 || moved[i].first != moved[i - 1].first)
            groups.emplace_back();
        groups.back().push_back(moved[i].second);
    }
    return groups;
}

void ReplacedFiles::PutBackFolder(const std::vector<const Moved*>& moved, std::vector<std::wstring>& notBack)
{
    // Both folders held from the install folder down while their files
    // move: one walk each for all of them.  Its folder was there before
    // the install: made again only should someone have removed it
    // meanwhile.  (The files of one folder aside all come from one folder.)
    LinkFreeFolder aside;
    LinkFreeFolder home;
    const bool open =
        aside.Open(m_folder, JoinBelow(m_asideBelow, ParentOf(moved.front()->aside)), false, true, &m_folderIdentity) &&
        home.Open(m_folder, ParentOf(moved.front()->below), true, true, &m_folderIdentity);
    std::wstring parent;
    std::wstring name;
    for (const Moved* file : moved) {
        // Each rename is a step of the take-back that a close waits for.
        const FileWorkStep step;
        SplitParentAndName(file->below, parent, name);
        if (open &&
            MoveFileExW(MovablePath(aside.PathOf(name)).c_str(), MovablePath(home.PathOf(name)).c_str(), 0))
            continue;
        // Rebuilt from a journal, a file no longer aside went back before
        // the run was cut off, or never left (its move was noted first).
        if (!(m_rebuilt && IsNoLongerAside(*file)))
            notBack.push_back(file->below);
    }
}

bool ReplacedFiles::PutBack(std::vector<std::wstring>& notBack, std::vector<std::wstring>* atRestart)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_folder.empty())
        return true;
    // The held folders would keep the aside folders from going.
    CloseHeld();
    // Nothing was moved where the folder is not known.
    const size_t before = notBack.size();
    for (const std::vector<const Moved*>& moved : MovedByFolder())
        PutBackFolder(moved, notBack);
    const bool all = (m_folderKnown || m_moved.empty()) && notBack.size() == before;
    if (all) {
        RemoveAsideFolders();
        // What the take-back moved out of the way goes with the aside
        // folder, or, still held by another program, at the next restart,
        // with the folders made for it.
        std::vector<std::wstring> stays;
        RemoveAsideFolder(stays);
        for (const std::wstring& made : m_made.Remove()) {
            if (!stays.empty() && MoveFileExW(MovablePath(made).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
                stays.push_back(made);
        }
        if (atRestart)
            atRestart->insert(atRestart->end(), stays.begin(), stays.end());
    }
    Reset();
    return all;
}

bool ReplacedFiles::IsNoLongerAside(const Moved& moved) const
{
    std::wstring parent;
    std::wstring name;
    SplitParentAndName(moved.aside, parent, name);
    LinkFreeFolder aside;
    if (!aside.Open(m_folder, JoinBelow(m_asideBelow, parent), false, false, &m_folderIdentity))
        return aside.GetLastError() == ERROR_FILE_NOT_FOUND || aside.GetLastError() == ERROR_PATH_NOT_FOUND;
    const libhelmkit::ScopedHandle file(aside.OpenFile(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                       LinkFreeCreate::OpenExisting));
    return !file.IsValid() && aside.GetLastError() == ERROR_FILE_NOT_FOUND;
}

void ReplacedFiles::SetJournal(InstallJournal* journal)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_journal = m_folder.empty() ? nullptr : journal;
    if (m_journal)
        m_journal->NoteMadeFolders(true, m_made.Export());
}

void ReplacedFiles::Rebuild(const InstallJournalRecord& record)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_folder.empty())
        return;
    m_rebuilt = true;
    for (const InstallJournalEntry& entry : record.entries) {
        if (entry.kind != InstallJournalKind::Moved || m_movedKeys.count(Key(entry.below)))
            continue;
        // A journal that names no place aside is an earlier release's,
        // which moved each file to its own path there.
        m_moved.push_back({entry.below, entry.aside.empty() ? entry.below : entry.aside});
        m_movedKeys.insert(Key(entry.below));
    }
}

void ReplacedFiles::RemoveAsideFolders()
{
    // The folders the moves made in the aside folder, deepest first; each
    // goes only while empty.
    std::set<std::wstring> parents;
    for (const Moved& moved : m_moved) {
        std::wstring parent = moved.aside;
        for (size_t cut = parent.find_last_of(L'\\'); cut != std::wstring::npos; cut = parent.find_last_of(L'\\')) {
            parent.resize(cut);
            parents.insert(parent);
        }
    }
    std::vector<std::wstring> deepestFirst(parents.begin(), parents.end());
    std::sort(deepestFirst.begin(), deepestFirst.end(), [](const std::wstring& a, const std::wstring& b) {
        return std::count(a.begin(), a.end(), L'\\') > std::count(b.begin(), b.end(), L'\\');
    });
    for (const std::wstring& below : deepestFirst) {
        std::wstring parent;
        std::wstring name;
        SplitParentAndName(JoinBelow(m_asideBelow, below), parent, name);
        LinkFreeFolder folder;
        if (folder.Open(m_folder, parent, false, false, &m_folderIdentity))
            folder.RemoveEmptyFolder(name);
    }
}

void ReplacedFiles::DeleteMovedFolders(const std::vector<std::vector<const Moved*>>& groups) const
{
    // A delete spends most of its time waiting on the system, and the
    // folders' deletes do not wait on one another: a few folders at a time.
    constexpr size_t kMostWorkers = 4;
    std::atomic<size_t> next(0);
    const auto work = [&] {
        for (size_t i = next++; i < groups.size(); i = next++)
            DeleteMovedFolder(groups[i]);
    };
    std::vector<std::thread> workers;
    for (size_t i = 1; i < std::min(kMostWorkers, groups.size()); ++i) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            break; // fewer workers do the same
        }
    }
    work();
    for (std::thread& worker : workers)
        worker.join();
}

void ReplacedFiles::DeleteMovedFolder(const std::vector<const Moved*>& moved) const
{
    LinkFreeFolder aside;
    if (!aside.Open(m_folder, JoinBelow(m_asideBelow, ParentOf(moved.front()->aside)), false, false,
                    &m_folderIdentity))
        return;
    std::wstring parent;
    std::wstring name;
    for (const Moved* file : moved) {
        SplitParentAndName(file->aside, parent, name);
        aside.DeleteFile(name);
    }
}

void ReplacedFiles::RemoveAsideFolder(std::vector<std::wstring>& atRestart)
{
    std::wstring parent;
    std::wstring name;
    SplitParentAndName(m_asideBelow, parent, name);
    LinkFreeFolder folder;
    if (!m_folderKnown || name.empty() || !folder.Open(m_folder, parent, false, false, &m_folderIdentity))
        return;
    std::vector<std::wstring> left;
    if (folder.DeleteTree(name, left))
        return;
    // Each is removed at the restart as it would be now: a folder only
    // once it is empty.
    for (const std::wstring& stays : left) {
        const std::wstring path = folder.PathOf(stays);
        if (MoveFileExW(MovablePath(path).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
            atRestart.push_back(path);
    }
}

void ReplacedFiles::Discard(std::vector<std::wstring>& atRestart)
{
    std::lock_guard<std::mutex> lock(m_lock);
    CloseHeld();
    // The files moved, a folder's at a time through one handle of it, and
    // then their folders: the walk of the whole aside folder below, which
    // opens every entry as a folder first, is left only what else is there.
    if (m_folderKnown) {
        DeleteMovedFolders(MovedByFolder());
        RemoveAsideFolders();
    }
    RemoveAsideFolder(atRestart);
    // The folders made for the aside folder stay, as every install's do.
    m_made.KeepAll();
    Reset();
}
