#pragma once
// Folders: create one or a chain, test, list by wildcard, look for files in a
// tree, a unique temporary folder, the Documents and local application-data
// folders. ANSI paths unless the name ends in Utf8.

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

namespace libhelmkit {

// 1 when the folder was created or is there already, else 0.
int CreateFolder(const char* pszPath);
int CreateFolderUtf8(const std::string& strPath);
// Creates every folder before a separator, from the start; the part after the
// last separator is not created, so a folder path must end in one. Returns
// the result of the last creation (1 when there was none), 0 for a path over
// 260 characters.
int CreateFolderChain(const char* pszPath);
int CreateFolderChainUtf8(const std::string& strPath);

// A drive ("C:") is tested as its root; one trailing '/' is ignored. A path
// longer than 260 characters without that '/' is no folder: it is refused,
// never cut to the name of another folder.
bool FolderExists(const char* pszPath);
bool FolderExistsUtf8(const std::string& strPath);

// Whether a find entry (its attributes and, for a reparse point, the tag in
// dwReserved0) is a link: a junction (mount point), a symbolic link, or a
// reparse point that shows no tag at all (as Wine shows a Unix symbolic
// link). Other reparse points, such as the placeholders of a cloud-synced
// folder, are ordinary files and folders. The tree walks of this library
// and of the foundation's folder deletes share this one test.
bool IsLinkEntry(DWORD dwAttributes, DWORD dwReparseTag);
// FindFirstFileA and FindNextFileA for walks that test IsLinkEntry. Wine's
// ANSI find leaves dwReserved0 unwritten; it is cleared first, so that an
// entry that arrives without its tag is taken for a link, never for a
// folder to enter.
HANDLE FindFirstEntryA(const char* pszPattern, WIN32_FIND_DATAA* pData);
BOOL FindNextEntryA(HANDLE hFind, WIN32_FIND_DATAA* pData);

// 1 when the tree below the folder (which ends in a separator) holds no file;
// 0 when it does or cannot be listed. A linked folder is not part of the tree.
int FolderHasNoFiles(const char* pszFolder);
// Every entry the wildcard pattern matches, "." and ".." included when they
// do, in the order the system lists them; with bFullPath each is prefixed
// with the pattern's drive and folder and written with '\'. Returns 1.
int ListMatchingFiles(const char* pszPattern, std::vector<std::string>& vecFiles, bool bFullPath);

// Creates "<temp>/<tick count in hex>/", a name no folder has yet, and
// writes it to the buffer. The result is CreateFolderChain's; 0 without
// doing anything when the path does not fit the buffer.
int CreateUniqueTempFolder(char* pszOut, size_t nSize);
// "<Documents>/<name>/" with the Documents folder created when missing;
// "C:/" when that folder cannot be found or the path does not fit the
// buffer: a path is never cut (only "C:/" itself is, in a buffer of fewer
// than 4 bytes).
void GetDocumentsSubfolder(const char* pszName, char* pszOut, size_t nSize);
// The local application-data folder in its 8.3 form; empty on failure.
std::string GetLocalAppDataShortPath();

}  // namespace libhelmkit
