#pragma once

// What a later run needs to finish an install that was cut off (its
// process killed, the session ended) before its take-back or its discard
// had ended: the folder, its aside folder, the folders made for them, and
// the record of what the package step wrote and moved aside, in the order
// it happened.
//
// The journal is a file beside the aside folder, on the install folder's
// volume (<folder>\InstallerTemp\<GUID>.journal), appended entry by entry
// through one open handle as the step goes.  Before the first file moves,
// it names every item of the package and where an earlier file at each
// goes aside (its plan), and is flushed once; a move the plan does not
// cover is flushed on its own before it happens.  No move without its
// entry on the disk.  What proves a file the step's is handed to the system
// as it is noted, so a killed process loses none of it.  A value under the
// product's setup key on the machine (InterruptedInstalls.h) names it, so
// that the next run finds it without knowing the folder.
//
// Each entry carries its length and a checksum: an entry cut short by the
// end of the process, or damaged, ends the journal there, and the whole
// entries before it count.  The byte layout is described at the top of
// InstallJournal.cpp.

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/FolderIdentity.h"
#include "foundation/libhelmkit/HelmScopedHandle.h"
#include "setup/CreatedFolders.h"
#include "setup/UninstallEntryValues.h"

class InstallFolder;

enum class InstallJournalKind : uint8_t {
    Created = 'C',    // a file the step created: its identity and creation time
    Written = 'W',    // a file the step wrote whole: identity, size, last write
    FolderMade = 'D', // a folder the step made: its identity
    Moved = 'M',      // an earlier file about to be moved aside (and where to)
};

struct InstallJournalEntry {
    InstallJournalKind kind = InstallJournalKind::Created;
    std::wstring below; // names below the install folder, separated by backslashes
    FileIdentity identity;
    ULONGLONG size = 0;
    ULONGLONG time = 0; // a created file's creation time, a written one's last write
    // A moved file's place below the aside folder; empty in a journal of
    // an earlier release, which moved it to its own path there.
    std::wstring aside;
};

// A journal as a later run reads it.
struct InstallJournalRecord {
    std::wstring folder;
    FileIdentity folderIdentity;
    std::wstring asideBelow; // the aside folder below the install folder
    // The folders made for the install folder and for the aside folder,
    // deepest first.
    std::vector<CreatedFolders::Made> madeForFolder;
    std::vector<CreatedFolders::Made> madeForAside;
    std::vector<InstallJournalEntry> entries;
    // The package's items by their index: the earlier file at item i's name
    // went aside to <i / 100>\<its own path>.  Empty in an earlier
    // release's journal.
    std::vector<std::wstring> planned;
    // The step succeeded: what is aside goes, nothing is taken back.
    bool succeeded = false;
    // The uninstall entry the succeeded run writes (no key: none), for a
    // run cut off before it was written.
    UninstallEntry entry;
    // The journal ended in an entry cut short or damaged.
    bool torn = false;
};

// Reads a journal's bytes; false when not even its first entry (the folder)
// is whole.
bool ParseInstallJournal(const std::string& bytes, InstallJournalRecord& record);

// The journal of the running install.
class InstallJournal {
public:
    InstallJournal() = default;
    InstallJournal(const InstallJournal&) = delete;
    InstallJournal& operator=(const InstallJournal&) = delete;

    // Creates the journal <folder>\<aside parent>\<name>.journal of the held
    // folder, beside the aside folder (asideBelow, which exists), and writes
    // its first entry.  False, with nothing kept, when it cannot be made
    // (LastError says why).
    bool Begin(const InstallFolder& folder, const std::wstring& asideBelow, const std::wstring& keyPath);
    bool IsOpen() const;
    // The name of the journal's value on the machine (its aside folder's);
    // empty when none is open.
    std::wstring ValueName() const;
    // Published, and nothing failed since: the plan is on the disk.
    bool IsPublished() const;
    // Why the latest step of the journal failed.
    DWORD LastError() const;

    void NoteMadeFolders(bool forAside, const std::vector<CreatedFolders::Made>& made);
    void NoteCreated(const std::wstring& below, const FileIdentity& identity, ULONGLONG creationTime);
    void NoteWritten(const std::wstring& below, const FileIdentity& identity, ULONGLONG size, ULONGLONG lastWrite);
    void NoteFolderMade(const std::wstring& below, const FileIdentity& identity);
    // A move the plan does not cover, on the disk before it returns; false
    // (the last error set) when it is not: the file must not move then.
    bool NoteMoved(const std::wstring& below, const std::wstring& aside);
    // The package's items, names below the folder, in order (see
    // InstallJournalRecord::planned).  Before Publish, which puts it on the
    // disk.
    bool NotePlan(const std::vector<std::wstring>& names);
    // Written out and named on the machine: from here on a later run finds
    // it.  Called before the first file moves; false (LastError says why)
    // when either fails.
    bool Publish();
    // The step has succeeded: a later run only removes what is aside, and
    // writes the uninstall entry given (one without a key: none).  On the
    // disk before this returns, so that it stands before the entry is
    // written.
    void NoteSucceeded(const UninstallEntry& entry);

    // The run has ended: the journal and its value go.  With
    // removeMadeFolders (a failed run that took everything back) the folders
    // made for the run go too as far as they are empty (the journal kept
    // them from going before); those that stay are returned.
    std::vector<std::wstring> End(bool removeMadeFolders);
    // The run has ended without finishing: the journal stays for the next
    // run, which tries again.
    void Keep();

    // Removes a journal of the folder by its name, reached from the folder
    // without passing a link; true when it is gone.
    static bool Remove(const std::wstring& folder, const FileIdentity& folderIdentity, const std::wstring& name);
    // The journal's file name for an aside folder's name.
    static std::wstring NameFor(const std::wstring& asideName);

private:
    bool Append(const std::string& entry);
    bool Flush();
    bool Failed(DWORD error);
    void Reset();

    mutable std::mutex m_lock;
    libhelmkit::ScopedHandle m_file;
    std::wstring m_keyPath;
    std::wstring m_name;      // the journal's file name
    std::wstring m_valueName; // its value's name: the aside folder's
    std::wstring m_journalPath;
    std::wstring m_folder;
    FileIdentity m_folderIdentity;
    bool m_published = false;
    bool m_writeFailed = false;
    DWORD m_error = ERROR_SUCCESS;
    std::vector<CreatedFolders::Made> m_madeForFolder;
    std::vector<CreatedFolders::Made> m_madeForAside;
};
