#pragma once

// The folders that one step created for a path.  A step that gives up takes
// back exactly those: a folder that existed before is never removed, and
// neither is one that is no longer empty.  Whatever the step does not keep
// is removed when the object goes.
//
// A folder is removed only as the folder that was made: it is reached from
// the folder that existed before (which must still be that folder) without
// passing through a link, and removed by its handle, so that a folder
// replaced by a link meanwhile leads nowhere.

#include <string>
#include <vector>

#include "foundation/FolderIdentity.h"

class CreatedFolders
{
public:
    CreatedFolders() = default;
    CreatedFolders(const CreatedFolders&) = delete;
    CreatedFolders& operator=(const CreatedFolders&) = delete;
    ~CreatedFolders();

    // Creates the folder chain of the path and remembers which of its
    // folders were missing; true when the folder exists afterwards.
    bool Create(const std::wstring& strPath);
    // Keeps everything created.
    void KeepAll();
    // Takes over what another step created, to be taken back with this
    // step's folders; the other step then holds nothing.
    void TakeOver(CreatedFolders& other);
    // Takes over those of another step's folders that are the path or one
    // of its parents; the other step keeps the rest.
    void TakeOverOnPathOf(CreatedFolders& other, const std::wstring& strPath);
    // Removes the remembered folders now, deepest first; returns those that
    // stay (not empty, or no longer the folder that was made).
    std::vector<std::wstring> Remove();

    // Deepest first.
    std::vector<std::wstring> GetFolders() const;

    struct Made {
        std::wstring strPath;
        std::wstring strBase;      // the nearest folder that existed before; empty: unknown
        std::wstring strBelow;     // the folder's names below the base
        FileIdentity baseIdentity; // which folder that was
    };
    // What a later run needs to remove them, should this one be cut off
    // first (InstallJournal.h), deepest first.
    std::vector<Made> Export() const { return m_vecMade; }
    // Takes over folders that an earlier run made (deepest first), to be
    // removed before this step's own, as TakeOver does.
    void Adopt(const std::vector<Made>& made);

private:
    static bool RemoveMade(const Made& made);

    std::vector<Made> m_vecMade; // deepest first
};
