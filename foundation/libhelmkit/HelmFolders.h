#pragma once
// Folders: create one or a chain, test, list by wildcard, look for files in a
// tree, a unique temporary folder, the Documents and local application-data
// folders. ANSI paths unless the name ends in Utf8.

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

// A drive ("C:") is tested as its root; one trailing '/' is ignored.
bool FolderExists(const char* pszPath);
bool FolderExistsUtf8(const std::string& strPath);

// 1 when the tree below the folder (which ends in a separator) holds no file;
// 0 when it does or cannot be listed.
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
// "C:/" when that folder cannot be found. Cut to the buffer.
void GetDocumentsSubfolder(const char* pszName, char* pszOut, size_t nSize);
// The local application-data folder in its 8.3 form; empty on failure.
std::string GetLocalAppDataShortPath();

}  // namespace libhelmkit
