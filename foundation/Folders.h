#pragma once

#include <string>
#include <vector>

// Folder chains, listings and recursive deletes over wide paths of at most
// MAX_PATH characters.

// Creates every folder of the chain, one at a time. Returns 1, or 0 without
// doing anything when the path is longer than MAX_PATH. Failures of single
// creations (existing folders, drive roots) are ignored.
int CreateDirectoryTree(const std::wstring& strPath);

// Creates the folder chain of a file path (the text up to its last
// backslash); a path without a backslash creates nothing and returns 1.
int CreateParentDirectory(const std::wstring& strFilePath);

// Relative names of the entries of a folder. Only an entry whose attributes
// are exactly FILE_ATTRIBUTE_DIRECTORY counts as a folder: it is left out, or
// with bRecursive descended into and its names prefixed with "<folder>\".
// Every other entry, links and folders with further attributes included, is
// returned by its name. A folder that cannot be listed gives an empty vector.
std::vector<std::wstring> ListFilesRecursive(const std::wstring& strFolder, bool bRecursive);

// The folder names found by the same walk; with bRecursive each folder's own
// sub-folders (prefixed with "<folder>\") come before its name.
std::vector<std::wstring> ListFoldersRecursive(const std::wstring& strFolder, bool bRecursive);

// Appends the full path of every file below strFolder (which ends in a
// separator); deeper levels are joined with "//". Folders whose names begin
// with "." and links are not descended into.
void CollectFilesRecursive(const std::wstring& strFolder, std::vector<std::wstring>& vecFiles);

// Deletes a folder with everything in it. Links (junctions and symbolic
// links, told apart from other reparse points by libhelmkit::IsLinkEntry) are
// removed themselves and never followed; any other reparse point, such as a
// folder a cloud client synchronises, is deleted like a plain one. A single
// deletion that fails is skipped and the walk goes on. Returns true only when
// the folder is gone: false when it cannot be listed or anything in it, or it
// itself, could not be removed.
bool DeleteDirectoryTree(const std::wstring& strFolder);

// The same walk as DeleteDirectoryTree without a result.
void RemoveDirectoryTree(const std::wstring& strFolder);

// Deletes, inside strBase\strSub, every entry whose name contains strText,
// then tries to remove strBase\strSub itself.
void DeleteMatchingEntries(const std::wstring& strBase, const std::wstring& strSub,
                           const std::wstring& strText);
