#pragma once
// Drives and volumes by drive letter: CD/DVD drives, serial number, label,
// file system, drive type and the HD DVD / Blu-ray folders of a disc. A
// drive's root is its letter, a colon and '/'.

#include <windows.h>

#include <cstddef>

namespace libhelmkit {

// Codes of GetFileSystemKind.
enum FileSystemKind : int {
    FileSystemOther = 0,
    FileSystemFat16 = 1,
    FileSystemFat32 = 2,
    FileSystemNtfs = 3,
};

// The letter of the n-th (0-based) CD/DVD drive among C to Z, 0 when fewer.
char GetCdDriveLetter(int nIndex);
// The letter of the CD/DVD drive whose device is "\Device\CdRom<n>", else 0.
char GetCdDriveLetterByNumber(int nNumber);
// Whether a drive's DOS device target names CD/DVD device n, ignoring case.
bool IsCdRomDeviceTarget(const char* pszTarget, int nNumber);

// 0 on failure.
DWORD GetVolumeSerial(char cDrive);
// The label with '\' written as '/'; an empty buffer (when given) on failure.
bool GetVolumeLabel(char cDrive, char* pszOut, size_t nSize);
bool HasHdDvdFolders(char cDrive);
bool HasBluRayFolder(char cDrive);

// The file-system name begins with "FAT".
bool IsFatVolume(char cDrive);
// From the file-system name; FileSystemOther on failure.
int GetFileSystemKind(char cDrive);
// The kind for a file-system name.
int FileSystemKindOfName(const char* pszName);

// The drive type of the path's first three characters.
bool IsRemovableDrive(const char* pszPath);
bool IsFixedDrive(const char* pszPath);

}  // namespace libhelmkit
