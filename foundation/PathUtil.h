#pragma once
// Path joining and telling, the running program's name, free disk space and
// the volume's cluster size.

#include <cstdint>
#include <string>

// Names joined by one backslash, of any length, for names below a folder
// and paths alike: either part may be empty (then the other is the whole),
// and a first part that ends in a separator ("C:\") gets none more.
std::wstring JoinNames(const std::wstring& strFirst, const std::wstring& strSecond);

// The form of a full path that the system takes at any length: as it
// stands below MAX_PATH or with a device prefix already, otherwise with
// "\\?\" ("\\?\UNC\" for a share) before it.
std::wstring LongPathForm(const std::wstring& strPath);

// The error says that the file or a folder of its path is not there.
bool IsNotFoundError(unsigned long dwError);

// strFirst with strSecond appended by PathAppendW: one backslash between the
// parts, leading backslashes of strSecond dropped. Empty when the result
// would not fit in MAX_PATH.
std::wstring PathJoin(std::wstring strFirst, std::wstring strSecond);
// The same for narrow (ANSI) paths.
std::string PathJoinA(std::string strFirst, std::string strSecond);

// The running program's file name without folder and extension, in the OEM
// code page; strName is left unchanged when the name is empty.
void GetExeBaseName(std::string& strName);

// The user's temporary folder as the system gives it (GetTempPathW), with
// its trailing separator; empty when the system gives none or it does not
// fit in MAX_PATH.
std::wstring GetTempFolder();

// The Windows folder's Temp as the system names it (GetSystemWindowsDirectoryW,
// never a variable of anyone's environment), without a trailing separator;
// empty when the system gives no Windows folder or the path does not fit in
// MAX_PATH. Only administrators and the system may rename it or what they
// make in it.
std::wstring GetSystemTempFolder();

// True for a path that names its drive or server and so never depends on
// the current folder: "C:\..." or "\\server\..." (either separator).
bool IsFullPath(const std::wstring& strPath);

// A device prefix ("\\?\", "\\.\", either separator) at the path's start:
// Windows is to take the names after it as they stand.
bool HasDevicePrefix(const std::wstring& strPath);
// The plain path a device path stands for: "C:\x" for "\\?\C:\x" and
// "\\.\C:\x", "\\server\x" for "\\?\UNC\server\x" (the names after the
// prefix as they stand, either separator). Any other path is given back
// as it stands: one without a prefix, and a device path that names no
// folder of a drive or a share (a volume by its GUID, a pipe, the bare
// volume "\\?\C:"), which then still has its prefix.
std::wstring WithoutDevicePrefix(const std::wstring& strPath);

// The full path as GetFullPathNameW gives it ("." and ".." resolved, one
// backslash between names, a name's trailing dots and blanks dropped where
// Windows drops them), of any length; empty when it gives none.
std::wstring GetFullPath(const std::wstring& strPath);

// A path in the one form two names of a place are compared in, as the
// archive engine names what it writes: full, with backslashes, without a
// device prefix ("\\?\", "\\.\") or a trailing separator; empty when it
// cannot be made full.
std::wstring ComparablePath(std::wstring strPath);

// Whether a path names something below a folder given as a ComparablePath;
// then strBelow is its names from there, separated by backslashes, as the
// path spells them.
bool NamesBelowComparableFolder(const std::wstring& strFolder, const std::wstring& strPath, std::wstring& strBelow);

// The path without the separators ("\" or "/") at its end: "C:\a\" is
// "C:\a", and a drive's root "C:\" is "C:".
std::wstring WithoutTrailingSeparators(std::wstring strPath);
// The same for a path that is to be opened: a drive's root keeps its
// separator ("C:\", "\\?\C:\"), as "C:" alone names that drive's current
// folder and "\\?\C:" the volume itself.
std::wstring WithoutTrailingSeparatorsKeepingRoot(const std::wstring& strPath);
// The same rule as WithoutTrailingSeparators for a narrow path in the ANSI
// code page: a separator's byte that ends a double-byte character is part
// of that character and stays.
std::string WithoutTrailingSeparatorsA(const std::string& strPath);

// A path's last name and the folder that holds it, split at its last
// backslash: "C:\a\b" is "b" in "C:\a", and a drive's root keeps its
// separator ("C:\b" is "b" in "C:\", "\\?\C:\b" in "\\?\C:\"). Names below
// a folder split alike: "a\b" is "b" in "a", and "b" is "b" in "" (the
// folder itself).
void SplitParentAndName(const std::wstring& strPath, std::wstring& strParent, std::wstring& strName);
// The parent part alone (empty for a single name).
std::wstring ParentOf(const std::wstring& strPath);

// Total free space in MiB (truncated) of the volume that holds the folder,
// measured at its nearest folder that exists, so that a folder to be made,
// a share, a device path and a volume mounted in a folder all count where
// they are; 0 when the query fails.
long long GetDiskFreeMB(const std::wstring& strFolder);
// The bytes of one cluster (the unit the volume allocates files in) of the
// volume that holds the folder, measured where GetDiskFreeMB measures; 0
// when the query fails.
uint64_t GetClusterBytes(const std::wstring& strFolder);
