#include "foundation/libhelmkit/HelmDrives.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/libhelmkit/HelmFolders.h"
#include "foundation/libhelmkit/HelmPathText.h"

namespace libhelmkit {

namespace {

std::string RootOf(char cDrive)
{
    return std::string(1, cDrive) + ":/";
}

bool IsCdDrive(char cDrive)
{
    return GetDriveTypeA(RootOf(cDrive).c_str()) == DRIVE_CDROM;
}

bool ReadFileSystemName(char cDrive, char* pszName, DWORD dwSize)
{
    return GetVolumeInformationA(RootOf(cDrive).c_str(), nullptr, 0, nullptr, nullptr, nullptr, pszName, dwSize) !=
           FALSE;
}

UINT DriveTypeOfPath(const char* pszPath)
{
    if (!pszPath)
        return DRIVE_UNKNOWN;
    char szRoot[4] = {};
    std::strncpy(szRoot, pszPath, 3);
    return GetDriveTypeA(szRoot);
}

bool FolderOnDrive(char cDrive, const char* pszFolder)
{
    char szPath[16];
    std::snprintf(szPath, sizeof(szPath), "%c:/%s/", cDrive, pszFolder);
    return FolderExists(szPath);
}

}  // namespace

char GetCdDriveLetter(int nIndex)
{
    int nFound = 0;
    for (char c = 'C'; c <= 'Z'; ++c)
    {
        if (IsCdDrive(c) && nFound++ == nIndex)
            return c;
    }
    return 0;
}

bool IsCdRomDeviceTarget(const char* pszTarget, int nNumber)
{
    if (!pszTarget)
        return false;
    char szExpected[32];
    std::snprintf(szExpected, sizeof(szExpected), "\\Device\\CdRom%d", nNumber);
    return _stricmp(pszTarget, szExpected) == 0;
}

char GetCdDriveLetterByNumber(int nNumber)
{
    for (char c = 'C'; c <= 'Z'; ++c)
    {
        if (!IsCdDrive(c))
            continue;
        const char szDevice[3] = {c, ':', '\0'};
        // The result is a list of targets; the first one is the device.
        char szTargets[MAX_PATH] = {};
        if (QueryDosDeviceA(szDevice, szTargets, MAX_PATH) && IsCdRomDeviceTarget(szTargets, nNumber))
            return c;
    }
    return 0;
}

DWORD GetVolumeSerial(char cDrive)
{
    DWORD dwSerial = 0;
    if (!GetVolumeInformationA(RootOf(cDrive).c_str(), nullptr, 0, &dwSerial, nullptr, nullptr, nullptr, 0))
        return 0;
    return dwSerial;
}

bool GetVolumeLabel(char cDrive, char* pszOut, size_t nSize)
{
    char szLabel[MAX_PATH + 1] = {};
    if (!GetVolumeInformationA(RootOf(cDrive).c_str(), szLabel, sizeof(szLabel), nullptr, nullptr, nullptr, nullptr,
                               0))
    {
        if (pszOut && nSize > 0)
            pszOut[0] = '\0';
        return false;
    }
    ToForwardSlashes(szLabel);
    if (pszOut && nSize > 0)
        std::snprintf(pszOut, nSize, "%s", szLabel);
    return true;
}

bool HasHdDvdFolders(char cDrive)
{
    return FolderOnDrive(cDrive, "HVDVD_TS") || FolderOnDrive(cDrive, "ADV_OBJ");
}

bool HasBluRayFolder(char cDrive)
{
    return FolderOnDrive(cDrive, "BDMV");
}

bool IsFatVolume(char cDrive)
{
    char szName[MAX_PATH + 1] = {};
    return ReadFileSystemName(cDrive, szName, sizeof(szName)) && std::strncmp(szName, "FAT", 3) == 0;
}

int FileSystemKindOfName(const char* pszName)
{
    if (!pszName)
        return FileSystemOther;
    if (std::strncmp(pszName, "FAT", 3) == 0)
    {
        if (pszName[3] == '1')
            return FileSystemFat16;
        if (pszName[3] == '3')
            return FileSystemFat32;
        return FileSystemOther;
    }
    return std::strncmp(pszName, "NTFS", 4) == 0 ? FileSystemNtfs : FileSystemOther;
}

int GetFileSystemKind(char cDrive)
{
    char szName[MAX_PATH + 1] = {};
    if (!ReadFileSystemName(cDrive, szName, sizeof(szName)))
        return FileSystemOther;
    return FileSystemKindOfName(szName);
}

bool IsRemovableDrive(const char* pszPath)
{
    return DriveTypeOfPath(pszPath) == DRIVE_REMOVABLE;
}

bool IsFixedDrive(const char* pszPath)
{
    return DriveTypeOfPath(pszPath) == DRIVE_FIXED;
}

}  // namespace libhelmkit
