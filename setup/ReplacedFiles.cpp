#include "setup/ReplacedFiles.h"

#include <windows.h>

#include <algorithm>

#include "foundation/FewAtATime.h"
#include "foundation/FileWorkProgress.h"
#include "foundation/FolderIdentity.h"
#include "foundation/LinkFreeFolder.h"
#include "foundation/libhelmkit/HelmScopedHandle.h"
#include "foundation/PathUtil.h"
#include "foundation/Log.h"
#include "foundation/StringUtil.h"
#include "foundation/TextConv.h"
#include "setup/InstallJournal.h"
#include "setup/InstallTakeBack.h"

namespace {

bool Fail(DWORD error)
{
    SetLastError(error == ERROR_SUCCESS ? ERROR_WRITE_FAULT : error);
    return false;
}

bool IsTaken(DWORD error)
{
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS || error == ERROR_ACCESS_DENIED;
}

// The folders of the aside layout: <n>\<own path>, n a number.
bool IsLayoutFolderName(const std::wstring& name)
{
    return !name.empty() && name.size() < 10 && name.find_first_not_of(L"0123456789") == std::wstring::npos;
}

// The files below a folder aside, their names below it; links are neither
// entered nor listed (what they lead to is no earlier file of this folder).
void ListFilesBelow(const std::wstring& path, const std::wstring& below, std::vector<std::wstring>& files)
{
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileExW(LongPathForm(path + L"\\*").c_str(), FindExInfoBasic, &data,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L".." || (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        const std::wstring inner = JoinNames(below, name);
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ListFilesBelow(path + L"\\" + name, inner, files);
        else
            files.push_back(inner);
    } while (FindNextFileW(find, &data));
    FindClose(find);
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
    m_planned.clear();
    m_places.clear();
    m_unplanned = 0;
    m_kept = 0;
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
    if (m_movedKeys.count(LowerCase(below)))
        return source.DeleteFile(name) || Fail(source.GetLastError());
    // Moved by its handle, under the name the folder holds it by: put back,
    // it keeps the very name it had, whatever case the package gives it.
    std::wstring actual;
    const libhelmkit::ScopedHandle entry(source.OpenToMove(name, actual));
    if (!entry.IsValid())
        return Fail(source.GetLastError());
    const std::wstring moved = JoinNames(parent, actual);
    // A planned name has its place by its item; another goes after them.
    const auto planned = m_planned.find(LowerCase(below));
    const bool isPlanned = planned != m_planned.end();
    const size_t index = isPlanned ? planned->second : m_planned.size() + m_unplanned;
    const std::wstring asideName = JoinNames(std::to_wstring(index / kFilesPerAsideFolder), moved);
    LinkFreeFolder& aside = m_aside;
    if (!OpenHeld(aside, m_asideParentBelow, JoinNames(m_asideBelow, ParentOf(asideName)), true))
        return Fail(aside.GetLastError());
    // On the disk before it moves, in the plan or in an entry of its own: a
    // run cut off right after the move, or a machine that stops, still has
    // it put back.  No entry, no move.
    if (m_journal) {
        const bool noted = m_journal->IsPublished() && (isPlanned || m_journal->NoteMoved(moved, asideName));
        if (!noted)
            return Fail(m_journal->LastError());
    }
    if (!isPlanned)
        ++m_unplanned;
    if (!aside.MoveInto(entry.Get(), actual))
        return Fail(aside.GetLastError());
    m_moved.push_back({moved, asideName});
    m_movedKeys.insert(LowerCase(moved));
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
        moved.emplace_back(LowerCase(ParentOf(it->aside)), &*it);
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
        aside.Open(m_folder, JoinNames(m_asideBelow, ParentOf(moved.front()->aside)), false, true, &m_folderIdentity) &&
        home.Open(m_folder, ParentOf(moved.front()->below), true, true, &m_folderIdentity);
    std::wstring parent;
    std::wstring name;
    for (const Moved* file : moved) {
        // Each rename is a step of the take-back that a close waits for.
        const FileWorkStep step;
        SplitParentAndName(file->below, parent, name);
        const std::wstring from = LongPathForm(aside.PathOf(name));
        const std::wstring to = LongPathForm(home.PathOf(name));
        if (open && MoveFileExW(from.c_str(), to.c_str(), 0))
            continue;
        // Rebuilt from a journal, the take-back has removed every file the
        // record proves the run's: what is left at the name of a file the
        // record names is one it cannot tell from a person's.  It is neither
        // deleted nor put back later as the earlier file: it waits aside
        // under a name of its own.
        if (open && m_rebuilt && file->named && IsTaken(GetLastError()) && KeepAside(home, name, file->below) &&
            MoveFileExW(from.c_str(), to.c_str(), 0))
            continue;
        // Rebuilt from a journal, a file no longer aside went back before
        // the run was cut off, or never left (its move was noted first).
        if (!(m_rebuilt && IsNoLongerAside(*file)))
            notBack.push_back(file->below);
    }
}

bool ReplacedFiles::KeepAside(LinkFreeFolder& home, const std::wstring& name, const std::wstring& below)
{
    std::wstring actual;
    const libhelmkit::ScopedHandle occupant(home.OpenToMove(name, actual));
    LinkFreeFolder kept;
    if (!occupant.IsValid() || !kept.Open(m_folder, m_asideBelow, false, false, &m_folderIdentity))
        return false;
    constexpr unsigned kMostTries = 1000;
    for (unsigned tries = 0; tries < kMostTries; ++tries) {
        const std::wstring keptName = L"kept " + std::to_wstring(++m_kept) + L" " + actual;
        if (kept.MoveInto(occupant.Get(), keptName)) {
            LogPrintf("A file at (%s) that the journal cannot tell from a person's own is kept aside as (%s); the "
                      "earlier file goes back.\n",
                      WideToAnsi(below).c_str(), WideToAnsi(JoinNames(m_asideBelow, keptName)).c_str());
            return true;
        }
        if (kept.GetLastError() != ERROR_ALREADY_EXISTS && kept.GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    return false;
}

bool ReplacedFiles::PutBack(std::vector<std::wstring>& notBack, std::vector<std::wstring>* atRestart)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_folder.empty())
        return true;
    // The held folders would keep the aside folders from going.
    CloseHeld();
    // Rebuilt from a journal, what is aside is decided by what is there:
    // the journal may name less than was moved (cut short, damaged, or
    // noting its planned moves only in its plan).
    if (m_rebuilt && m_folderKnown)
        FindAside();
    // Nothing was moved where the folder is not known.
    const size_t before = notBack.size();
    for (const std::vector<const Moved*>& moved : MovedByFolder())
        PutBackFolder(moved, notBack);
    const bool all = (m_folderKnown || m_moved.empty()) && notBack.size() == before;
    if (all) {
        RemoveAsideFolders();
        // What the take-back moved out of the way goes with the aside
        // folder, or, still held by another program, at the next restart,
        // with the folders made for it.  Anything else there is no file
        // the journal accounts for: it stays, and so does the folder.
        std::vector<std::wstring> stays;
        if (HoldsOnlyTakenBack())
            RemoveAsideFolder(stays);
        else
            LogPrintf("The folder (%s) keeps what no entry of the install accounts for.\n",
                      WideToAnsi(JoinNames(m_folder, m_asideBelow)).c_str());
        for (const std::wstring& made : m_made.Remove()) {
            if (!stays.empty() && MoveFileExW(LongPathForm(made).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
                stays.push_back(made);
        }
        if (atRestart)
            atRestart->insert(atRestart->end(), stays.begin(), stays.end());
    }
    Reset();
    return all;
}

void ReplacedFiles::FindAside()
{
    std::vector<std::wstring> found;
    LinkFreeFolder aside;
    std::vector<std::wstring> names;
    if (!aside.Open(m_folder, m_asideBelow, false, false, &m_folderIdentity) || !aside.ListNames(names))
        return;
    for (const std::wstring& name : names)
        if (IsLayoutFolderName(name))
            ListFilesBelow(aside.PathOf(name), name, found);
    std::set<std::wstring> known;
    for (const Moved& moved : m_moved)
        known.insert(LowerCase(moved.aside));
    for (const std::wstring& place : found) {
        if (known.count(LowerCase(place)))
            continue;
        // <n>\<own path>: it goes back to its own path.  One the journal
        // names goes back whatever is at its name; one it does not (torn,
        // damaged) only where nobody's file is in its way, and otherwise
        // stays, named in the log as not put back.
        const std::wstring below = place.substr(place.find(L'\\') + 1);
        const bool named = m_places.count(LowerCase(place)) != 0;
        m_moved.push_back({below, place, named});
    }
}

bool ReplacedFiles::HoldsOnlyTakenBack()
{
    LinkFreeFolder aside;
    std::vector<std::wstring> names;
    if (!aside.Open(m_folder, m_asideBelow, false, false, &m_folderIdentity))
        return true;
    if (!aside.ListNames(names))
        return false;
    for (const std::wstring& name : names)
        if (!InstallTakeBack::IsTakenBackName(name))
            return false;
    return true;
}

bool ReplacedFiles::IsNoLongerAside(const Moved& moved) const
{
    std::wstring parent;
    std::wstring name;
    SplitParentAndName(moved.aside, parent, name);
    LinkFreeFolder aside;
    if (!aside.Open(m_folder, JoinNames(m_asideBelow, parent), false, false, &m_folderIdentity))
        return IsNotFoundError(aside.GetLastError());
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
    for (size_t i = 0; i < record.planned.size(); ++i)
        m_places.insert(LowerCase(JoinNames(std::to_wstring(i / kFilesPerAsideFolder), record.planned[i])));
    for (const InstallJournalEntry& entry : record.entries) {
        if (entry.kind != InstallJournalKind::Moved || m_movedKeys.count(LowerCase(entry.below)))
            continue;
        // A journal that names no place aside is an earlier release's,
        // which moved each file to its own path there.
        m_moved.push_back({entry.below, entry.aside.empty() ? entry.below : entry.aside});
        m_movedKeys.insert(LowerCase(entry.below));
        m_places.insert(LowerCase(m_moved.back().aside));
    }
}

bool ReplacedFiles::Plan(const std::vector<std::wstring>& items)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_planned.clear();
    m_planned.reserve(items.size());
    // A name given twice keeps its first place.
    for (size_t i = 0; i < items.size(); ++i)
        m_planned.emplace(LowerCase(items[i]), i);
    if (m_journal && !m_journal->NotePlan(items)) {
        m_planned.clear();
        return false;
    }
    return true;
}

void ReplacedFiles::RemoveAsideFolders()
{
    // The folders the moves made in the aside folder, deepest first; each
    // goes only while empty.
    std::set<std::wstring> parents;
    for (const Moved& moved : m_moved)
        for (std::wstring parent = ParentOf(moved.aside); !parent.empty(); parent = ParentOf(parent))
            parents.insert(LowerCase(parent));
    std::vector<std::wstring> deepestFirst(parents.begin(), parents.end());
    std::sort(deepestFirst.begin(), deepestFirst.end(), [](const std::wstring& a, const std::wstring& b) {
        return std::count(a.begin(), a.end(), L'\\') > std::count(b.begin(), b.end(), L'\\');
    });
    for (const std::wstring& below : deepestFirst) {
        std::wstring parent;
        std::wstring name;
        SplitParentAndName(JoinNames(m_asideBelow, below), parent, name);
        LinkFreeFolder folder;
        if (folder.Open(m_folder, parent, false, false, &m_folderIdentity))
            folder.RemoveEmptyFolder(name);
    }
}

void ReplacedFiles::DeleteMovedFolders(const std::vector<std::vector<const Moved*>>& groups) const
{
    // A delete spends most of its time waiting on the system, and the
    // folders' deletes do not wait on one another: a few folders at a time.
    ForEachAFewAtATime(groups.size(), [&](size_t i) { DeleteMovedFolder(groups[i]); });
}

void ReplacedFiles::DeleteMovedFolder(const std::vector<const Moved*>& moved) const
{
    LinkFreeFolder aside;
    if (!aside.Open(m_folder, JoinNames(m_asideBelow, ParentOf(moved.front()->aside)), false, false,
                    &m_folderIdentity))
        return;
    std::wstring parent;
    std::wstring name;
    for (const Moved* file : moved) {
        SplitParentAndName(file->aside, parent, name);
        if (!aside.DeleteOwnFile(name))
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
        if (MoveFileExW(LongPathForm(path).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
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
