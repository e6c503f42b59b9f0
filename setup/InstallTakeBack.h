#pragma once

// What an install wrote into a folder it found empty, taken back when the
// install fails, with the folders made for the install folder: the same
// command can then try again into the same folder and finds the disk as it
// was.
//
// Only what the package step reported writing is removed, each file only
// as the very file it created (by its identity), each folder only while
// empty and as the folder it made.  Everything is reached from the install
// folder, which must still be the folder recorded, without passing through
// a link: a folder renamed away or replaced by a link meanwhile, and
// anything someone else put there, stays.

#include <windows.h>

#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/FolderIdentity.h"
#include "foundation/LinkFreeFolder.h"
#include "package/PackageWrites.h"
#include "setup/CreatedFolders.h"
#include "setup/InstallFolder.h"
#include "setup/WrittenByStep.h"

class InstallJournal;
struct InstallJournalRecord;

class InstallTakeBack : public IPackageWrites, public IWrittenByStep
{
public:
    InstallTakeBack() = default;
    InstallTakeBack(const InstallTakeBack&) = delete;
    InstallTakeBack& operator=(const InstallTakeBack&) = delete;
    // Only Run takes anything back: an install that ends otherwise (a
    // worker still running at the end of the process) keeps what it made.
    ~InstallTakeBack() override { Forget(); }

    // Remembers the folder (which folder it is, from its hold, not only its
    // path) and takes over the folders made for it (the folder and the
    // parents that were missing), which the take-back removes when they
    // are empty.  A folder that is not held cannot be taken back from.
    void Record(const InstallFolder& folder, CreatedFolders& made);
    // Nothing is taken back: what the install wrote and the folders made
    // for it stay.
    void Forget();
    bool IsRecorded() const;
    // The files and folders the step wrote that Run would take back.
    size_t Count() const;
    // The aside folder of the run (below the folder): a written file that
    // another program holds open, sharing its delete, is moved there before
    // it is deleted, so that its name is free at once for the earlier
    // install's file.  Forget lets it go.
    void MoveHeldFilesInto(const std::wstring& asideBelow);
    // The name of such a file there.
    static bool IsTakenBackName(const std::wstring& name);

    // What the install writes below the recorded folder, as it writes it.
    // A file is known by what its writer's handle shows once it is written
    // whole; no handle is kept.  A write elsewhere, or one that cannot be
    // told apart from what others put there, cannot be taken back: Run then
    // reports it.
    void OnFileCreated(const std::wstring& path, HANDLE file) override;
    void OnFileWritten(const std::wstring& path, HANDLE file) override;
    void OnFolderMade(const std::wstring& path) override;

    // Whether a file at a name the step replaces is its own: by the record
    // of the latest file written at the name, below the recorded folder.
    bool HasWrittenName(const std::wstring& path) const override;
    bool IsWrittenByStep(const std::wstring& path, HANDLE file) const override;

    // Removes what the install wrote; true when all of it is gone.  The
    // made folders go afterwards, deepest first: those that stay (a user's
    // file in one, or no longer the folder that was made) are added to
    // madeFoldersLeft.  beforeMadeFolders runs between the two: a hold
    // that keeps the made folders in place is let go there.
    bool Run(std::vector<std::wstring>* madeFoldersLeft = nullptr,
             const std::function<void()>& beforeMadeFolders = nullptr);

    // A run cut off before its take-back has ended is finished by the next
    // one (InstallJournal.h).  After Record: the journal learns the folders
    // made for the folder now, and each file and folder as it is noted, a
    // created file with what proves it the step's while it is still half
    // written (its identity and creation time); null: no journal.  Forget
    // lets it go.
    void SetJournal(InstallJournal* journal);
    // After Record, in the later run: the record of the run that was cut
    // off.  Run then takes back what it proves, and a file at a recorded
    // name that the record does not prove stays and counts as taken back:
    // trying again changes nothing for it.
    void Rebuild(const InstallJournalRecord& record);

private:
    // Which file was written: its identity, and what tells a file that
    // took over its number after it was deleted (the system may hand out
    // a deleted file's number again at once) apart from it.
    struct FileState {
        FileIdentity identity;
        ULONGLONG size = 0;
        ULONGLONG lastWrite = 0;
        // Not compared: they prove a created file.
        ULONGLONG creationTime = 0;
        ULONGLONG changeTime = 0;

        bool operator==(const FileState& other) const;
    };
    struct Written {
        std::wstring below; // names below the folder, separated by backslashes
        bool folder = false;
        // A file whose state is not known (created, not yet written whole)
        // is only taken back when it is gone by itself.
        bool known = false;
        FileIdentity identity; // a folder's
        FileState state;       // a file's
        // Created, not yet written whole: state's identity and creation
        // time prove the file the step's.
        bool createdKnown = false;
        // The item the cut-off run was making, created but not yet noted:
        // the file there is its own while it is still empty and no older
        // than the latest file the run noted as created (state's creation
        // time).
        bool cutOff = false;
    };

    // The state of a file known to be on the given volume.
    static bool ReadFileStateOnVolume(HANDLE file, DWORD volume, FileState& state);
    // The same through the writer's handle, which may be open for writing
    // only.
    static bool ReadWrittenFileState(HANDLE file, DWORD volume, FileState& state);
    bool NamesBelowFolder(const std::wstring& path, std::wstring& below) const;
    void Note(const Written& written);
    void NoteCutOffItem(const InstallJournalRecord& record);
    // Where the held files of one take-back go: the aside folder, opened
    // when the first one needs it, and the next name to try there.
    struct OutOfTheWay {
        LinkFreeFolder folder;
        unsigned next = 1;
    };
    bool TakeBackWritten();
    bool TakeBackFiles(const std::wstring& parentBelow, const std::vector<const Written*>& files,
                       OutOfTheWay& away) const;
    bool TakeBackFile(LinkFreeFolder& parent, const Written& written, OutOfTheWay& away) const;
    bool MoveOutOfTheWay(HANDLE file, OutOfTheWay& away) const;
    bool TakeBackFolder(const Written& written) const;
    bool IsGoneFromFolder(DWORD error) const;
    static bool IsRecordedFile(const Written& written, const FileState& state);

    mutable std::mutex m_lock;
    std::wstring m_folder;
    std::wstring m_folderComparable;
    bool m_folderKnown = false;
    FileIdentity m_folderIdentity;
    std::vector<Written> m_written;
    // Lower-case names below the folder (a folder's with a trailing
    // backslash) to their place in m_written.
    std::unordered_map<std::wstring, size_t> m_writtenAt;
    bool m_lost = false; // something was written that cannot be taken back
    std::wstring m_heldFilesBelow; // the aside folder, below the folder
    CreatedFolders m_made;
    InstallJournal* m_journal = nullptr;
    bool m_rebuilt = false; // rebuilt from a cut-off run's journal
};
