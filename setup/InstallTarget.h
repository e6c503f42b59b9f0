#pragma once

// Which folders an install may go into.  The uninstall deletes its install
// folder whole, so an install only goes where that deletion can never take
// anything but the product: a folder of its own, or the folder of an install
// that is already there.

#include <functional>
#include <string>
#include <vector>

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

struct PayloadItem;

// Why the package would write through a link in the folder, for the log;
// empty when it would not.  An earlier install's folder may hold a link or
// a junction where the package has a folder (any user who can write the
// folder can make one): the package's files would land wherever it leads,
// and no uninstall would ever remove them.  Each folder on the items'
// paths below the folder is looked at once, and only while its parent is
// there: one that is a link, that leads elsewhere (a link on the way shows
// in its final path) or that cannot be opened gives the reason.  A folder
// that does not exist holds no link.
std::string DescribeLinkOnItemPaths(const std::wstring& folder, const std::vector<PayloadItem>& items);

// What the install check learns about a candidate folder.
struct InstallTargetFacts {
    std::wstring folder;
    // The folder as the user named it, for the log, when that is another
    // name of it (a link on the way, a short name); empty: folder.
    std::wstring named;
    std::wstring ownLocation; // "InstallLocation" of this product's own uninstall entry; empty when none
    std::wstring oldLocation; // the folder an earlier install chose for this product; empty when none
    // Folders of the setup's own that no install may go into, nor below
    // (where the uninstall's relaunch copies itself).
    std::vector<std::wstring> setupFolders;
    // HoldsAnything of the folder or of what it leads to; asked only of a
    // folder that may take the install, never of a root or a protected one.
    std::function<bool(const FolderNames& folder)> holdsAnything = [](const FolderNames&) { return false; };
};

// The setup's own folders on this machine that no install may go into, nor
// below (InstallTargetFacts::setupFolders): the uninstall's relaunch copies
// itself into a folder of its own in the system's temporary folder, and
// earlier versions into <temporary folder>\<product>.
std::vector<std::wstring> GetSetupOwnFolders();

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
