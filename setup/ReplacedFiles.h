#pragma once

// The files an install replaces in a folder that already held them.  Each
// is moved aside before the package step writes in its place, to
// <folder>\<aside folder>\<n>\<its own path below the folder> (two files of
// one name in different folders never meet there), by a rename on the
// volume of the folder, never a copy.  n is the item's place in the
// package's list (Plan) divided by a hundred, or, for a name the list does
// not hold, its place after them: a folder that a file moves into, or is
// deleted from, is searched by its name, and small folders keep that cheap
// however many files a folder of the install holds.  A failed or cancelled
// install puts them all back, once the take-back has removed what it wrote
// at their names; a successful one removes them.
//
// No file moves before the journal that lets a later run bring it back
// names it on the disk: by the plan, published before the first move, or
// by an entry of its own, flushed before its move.
//
// Every move goes through folders opened from the install folder without
// passing through a link, held open while the move runs: a folder swapped
// for a link meanwhile can bring nothing of someone else's aside, where the
// install's success would remove it.  Only the names moved are kept, and
// the two folders of the latest move (its file's and the one it went to),
// held until the next move needs others: no handle per file.

#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/FolderIdentity.h"
#include "foundation/LinkFreeFolder.h"
#include "package/PackageReplaced.h"
#include "setup/CreatedFolders.h"
#include "setup/InstallFolder.h"
#include "setup/WrittenByStep.h"

class InstallJournal;
struct InstallJournalRecord;

class ReplacedFiles : public IPackageReplaced
{
public:
    ReplacedFiles() = default;
    ReplacedFiles(const ReplacedFiles&) = delete;
    ReplacedFiles& operator=(const ReplacedFiles&) = delete;

    // How many moved files share one folder aside: few enough that a search
    // of the folder costs little, many enough that the folders made for them
    // cost little.
    static constexpr size_t kFilesPerAsideFolder = 100;

    // Starts a run: files go below folder\asideBelow, a folder of this run
    // that exists; made are the folders made for it, which go again when
    // the files are put back.  Which folder it is comes from its hold: no
    // file of a folder that is not held is moved.  Whatever an earlier run
    // moved is forgotten.
    void Begin(const InstallFolder& folder, const std::wstring& asideBelow, CreatedFolders& made);
    // The record of what the step writes: a file it wrote itself is never
    // taken for an earlier install's.  Kept across runs; null for none.
    void AskWrittenBy(const IWrittenByStep* written);
    // Refused (false, with the last error set) for a path outside the
    // folder or before Begin: such a file is never deleted.
    bool MoveAside(const std::wstring& path) override;

    // The package step has ended: the folders of its latest move are let go.
    void EndOfStep();

    size_t Count() const;
    // Moves every file back to its place, the latest first, and then
    // removes the aside folder and the folders made for it.  True when all
    // are back; the names below the folder of those that are not (something
    // else has their name and cannot be moved, their folder is a link now)
    // go to notBack and they stay aside, with the aside folder.  Rebuilt
    // from a journal, a file left at the name of an earlier file (the
    // take-back has removed what the record proves the run's) is kept aside
    // under a name of its own, and the earlier file goes back; and every
    // earlier file found aside in the layout goes back, one the journal
    // does not name only to a free name.  The aside folder goes only when nothing is left in it
    // but what the take-back moved there (files another program holds
    // open); what cannot go now goes at the next restart, with the folders
    // made for it, and its path is added to atRestart.
    bool PutBack(std::vector<std::wstring>& notBack, std::vector<std::wstring>* atRestart = nullptr);
    // The install has succeeded: removes the aside folder with all in it.
    // What cannot be removed now (a file still in use) goes at the next
    // restart; its path is added to atRestart.  The folders made for the
    // aside folder above it stay.
    void Discard(std::vector<std::wstring>& atRestart);

    // A run cut off before its put-back or discard has ended is finished by
    // the next one (InstallJournal.h).  After Begin: the journal learns the
    // folders made for the aside folder now, and each file before it moves;
    // null: no journal.  PutBack and Discard let it go.
    void SetJournal(InstallJournal* journal);
    // After SetJournal, before the journal is published and the first file
    // moves: the package's items, names below the folder, in their order.
    // Their places aside follow from it, and the journal notes them all at
    // once; false when it could not (each move then notes itself).
    bool Plan(const std::vector<std::wstring>& items);
    // After Begin, in the later run: the files the cut-off run moved aside.
    // A file no longer aside then counts as back: an earlier try put it
    // back, or it never moved.
    void Rebuild(const InstallJournalRecord& record);

private:
    bool MoveAsideLocked(const std::wstring& path);
    // 1 when the file at the name is the step's own and is deleted, -1 when
    // it is and cannot be, 0 when it is not the step's.
    int DeleteIfWrittenByStep(LinkFreeFolder& source, const std::wstring& path, const std::wstring& name);
    bool OpenHeld(LinkFreeFolder& folder, std::wstring& openBelow, const std::wstring& below, bool create);
    void CloseHeld();
    bool NamesBelowFolder(const std::wstring& path, std::wstring& below) const;
    // A moved file: where it was, and where it is, below the aside folder.
    struct Moved {
        std::wstring below;
        std::wstring aside;
        // Named by the run or its journal: nothing at its name stops it.
        bool named = true;
    };
    // The moved files grouped by the folder they are in aside (files of
    // one folder of the install), the latest first in each.
    std::vector<std::vector<const Moved*>> MovedByFolder() const;
    void PutBackFolder(const std::vector<const Moved*>& moved, std::vector<std::wstring>& notBack);
    bool IsNoLongerAside(const Moved& moved) const;
    // Moves what is at the name out of the way, into the aside folder under
    // a name of its own, and logs both.
    bool KeepAside(LinkFreeFolder& home, const std::wstring& name, const std::wstring& below);
    // Rebuilt: adds the files found aside in the layout that no entry
    // names already.
    void FindAside();
    bool HoldsOnlyTakenBack();
    // Deletes the moved files from the aside folder, each group (the files
    // of one folder) through one handle of its aside folder.
    void DeleteMovedFolders(const std::vector<std::vector<const Moved*>>& groups) const;
    void DeleteMovedFolder(const std::vector<const Moved*>& moved) const;
    void RemoveAsideFolders();
    // Removes the aside folder with all in it; what cannot go now goes at
    // the next restart and its path is added to atRestart.
    void RemoveAsideFolder(std::vector<std::wstring>& atRestart);
    void Reset();

    mutable std::mutex m_lock;
    const IWrittenByStep* m_writtenByStep = nullptr;
    std::wstring m_folder;
    std::wstring m_folderComparable;
    FileIdentity m_folderIdentity;
    bool m_folderKnown = false;
    std::wstring m_asideBelow;
    // As moved, in order; and the lower-case forms of their names below the
    // folder, to tell a name the step has already replaced once.
    std::vector<Moved> m_moved;
    std::set<std::wstring> m_movedKeys;
    // The plan: lower-case names below the folder to their item's place.
    std::unordered_map<std::wstring, size_t> m_planned;
    size_t m_unplanned = 0;
    // Rebuilt: the lower-case places aside the journal names.
    std::set<std::wstring> m_places;
    unsigned m_kept = 0;
    CreatedFolders m_made;
    // The folders of the latest move, held from the folder down, and what
    // they are below it.
    LinkFreeFolder m_source;
    std::wstring m_sourceBelow;
    LinkFreeFolder m_aside;
    std::wstring m_asideParentBelow;
    InstallJournal* m_journal = nullptr;
    bool m_rebuilt = false; // rebuilt from a cut-off run's journal
};
