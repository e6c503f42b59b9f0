#pragma once
// Free and total space of drives, in 64-bit figures.

#include <windows.h>

namespace libhelmkit {

// The bytes available to the caller and the total bytes of the drive; each
// output (may be null) is 0 when both queries fail, and the result false.
bool GetDiskSpace(char cDrive, ULONGLONG* pFree, ULONGLONG* pTotal);
// Sectors per cluster x bytes per sector x clusters, in 64 bits.
ULONGLONG ClusterSpaceBytes(DWORD dwSectorsPerCluster, DWORD dwBytesPerSector, DWORD dwClusters);
// The total free bytes of the drive that holds the system folder; 0 on
// failure.
ULONGLONG GetSystemDriveFreeBytes();

}  // namespace libhelmkit
