#pragma once

// Which folders an install may go into.  The uninstall deletes its install
// folder whole, so an install only goes where that deletion can never take
// anything but the product: a folder of its own, or the folder of an install
// that is already there.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "setup/CreatedFolders.h"
#include "foundation/FolderIdentity.h"

// The folder below the install folder that takes the product's files in use
// aside while they are replaced.
extern const wchar_t kAsideFolderName[];

// True when something below the folder is not an empty folder: a file, a
// link or another reparse point, at any depth, or a sub-folder that cannot
// be listed; also when a file or a link stands at the folder's own name
// (with or without a trailing separator).  The setup's own folder for files
// in use (kAsideFolderName, directly below) does not count as long as it
// holds only what the setup puts there: folders named by a GUID holding
// nothing but the product files in movedNames.  A folder that does not
// exist holds nothing.
bool HoldsAnything(const std::wstring& folder, const std::vector<std::wstring>& movedNames);

// What the install check learns about a candidate folder.
struct InstallTargetFacts {
    std::wstring folder;
    std::wstring ownLocation; // "InstallLocation" of this product's own uninstall entry; empty when none
    std::wstring oldLocation; // the folder an earlier install chose for this product; empty when none
    // Folders of the setup's own that no install may go into, nor below
    // (where the uninstall's relaunch copies itself).
    std::vector<std::wstring> setupFolders;
    // HoldsAnything of the folder or of what it leads to; asked only of a
    // folder that may take the install, never of a root or a protected one.
    std::function<bool(const FolderNames& folder)> holdsAnything = [](const FolderNames&) { return false; };
};

struct InstallTargetVerdict {
    bool allowed = false;
    bool earlierInstall = false; // the folder is ownLocation or oldLocation
    std::string error;           // for the statistics ("" when allowed)
    std::string reason;          // for the log ("" when allowed)
};

// Refuses an empty or relative path, one that cannot be judged (a part of
// it exists but cannot be opened), a drive or share root, a folder that is
// or contains a protected folder, one that is or lies below a folder of the
// setup's own, and a folder that already holds anything, unless it is the
// folder of an earlier install of this product.  The folder's names are
// worked out once; each rule looks at the folder the path leads to as well
// as at its text.
InstallTargetVerdict JudgeInstallTarget(const InstallTargetFacts& facts,
                                        const std::vector<std::wstring>& protectedFolders);

// The folder the browse dialog's choice stands for: the product's folder
// name (which may have several names, "Maker\Product") is appended unless
// the chosen path already holds it somewhere, as whole names compared
// without case: that folder or a folder below it is the product's own.
// Empty when the result would not fit in a path.
std::wstring AppendProductFolder(const std::wstring& chosen, const std::wstring& folderName);

// What an install found empty and then failed to fill: the failed run takes
// back what it wrote, and the folders it made for the install folder, so
// that the same command can try again into the same folder and finds the
// disk as it was.  Only entries that were not there when the folder was
// recorded are removed; links are never entered.
class InstallTakeBack
{
public:
    InstallTakeBack() = default;
    InstallTakeBack(const InstallTakeBack&) = delete;
    InstallTakeBack& operator=(const InstallTakeBack&) = delete;
    // Only Run takes anything back: an install that ends otherwise (a
    // worker still running at the end of the process) keeps what it made.
    ~InstallTakeBack() { Forget(); }

    // Remembers the folder and what it holds now (only empty folders and the
    // setup's own folder for files in use, since the check found it so),
    // and takes over the folders made for it (the folder and the parents
    // that were missing), which the take-back removes when they are empty.
    void Record(const std::wstring& folder, CreatedFolders& made);
    // Nothing is taken back: what the install wrote and the folders made
    // for it stay.
    void Forget();
    bool IsRecorded() const { return !m_folder.empty(); }
    // Removes what appeared since Record; true when nothing new is left.
    // The made folders go afterwards, deepest first: those that stay (a
    // user's file in one, or no longer the folder that was made) are added
    // to madeFoldersLeft.
    bool Run(std::vector<std::wstring>* madeFoldersLeft = nullptr);

private:
    bool TakeBackBelow(const std::wstring& folder, const std::wstring& relative);

    std::wstring m_folder;
    std::set<std::wstring> m_before; // relative paths, lower case
    CreatedFolders m_made;
};
