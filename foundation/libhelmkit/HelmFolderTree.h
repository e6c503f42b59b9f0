#pragma once
// Recursive copy and delete of folder trees. Folders end in a separator.
// Links (junctions, symbolic links; see IsLinkEntry) are never followed into,
// other reparse points are walked like any folder, and a path that
// would not fit the library's path buffers fails its step rather than being
// cut to the name of some other file.

#include <string>

namespace libhelmkit {

enum DeleteTreeMode : int {
    DeleteTreeAll = 0,
    DeleteTreeFilesOnly = 1,
    DeleteTreeFoldersOnly = 2,
};

// Copies every file of the source tree into the target tree, overwriting,
// and creates the sub-folders; with bFilesOnly only the source folder's own
// files. 1 when every step succeeded, 0 when any failed or the source cannot
// be listed. A linked folder is skipped, which leaves the copy short: 0.
int CopyFolder(const char* pszSource, const char* pszTarget, bool bFilesOnly);

// Mode DeleteTreeAll deletes files and folders, DeleteTreeFilesOnly the files
// and keeps every folder, DeleteTreeFoldersOnly the folders that are empty
// and keeps each folder that holds a file. A link inside the tree is removed
// (never descended into) in the modes that remove folders. 1 when every step
// succeeded, 0 when any failed or the folder cannot be listed; a folder that
// mode DeleteTreeFoldersOnly keeps because it is not empty is no failure.
// Any other mode deletes nothing and gives 0.
int DeleteFolderTree(const char* pszFolder, int nMode);
int DeleteFolderTreeUtf8(const std::string& strFolder, int nMode);

}  // namespace libhelmkit
