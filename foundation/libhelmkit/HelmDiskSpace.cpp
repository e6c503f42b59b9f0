#include "foundation/libhelmkit/HelmDiskSpace.h"

#include <string>

namespace libhelmkit {

namespace {

using GetDiskFreeSpaceExAFn = BOOL(WINAPI*)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);

GetDiskFreeSpaceExAFn LookUpDiskFreeSpaceEx()
{
    static GetDiskFreeSpaceExAFn s_pfn = reinterpret_cast<GetDiskFreeSpaceExAFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetDiskFreeSpaceExA")));
    return s_pfn;
}

void Store(ULONGLONG* pOut, ULONGLONG nValue)
{
    if (pOut)
        *pOut = nValue;
}

}  // namespace

bool GetDiskSpace(char cDrive, ULONGLONG* pFree, ULONGLONG* pTotal)
{
    const std::string strRoot = std::string(1, cDrive) + ":/";
    ULARGE_INTEGER available = {}, total = {}, totalFree = {};
    GetDiskFreeSpaceExAFn pfn = LookUpDiskFreeSpaceEx();
    if (pfn && pfn(strRoot.c_str(), &available, &total, &totalFree))
    {
        Store(pFree, available.QuadPart);
        Store(pTotal, total.QuadPart);
        return true;
    }
    DWORD dwSectorsPerCluster = 0, dwBytesPerSector = 0, dwFreeClusters = 0, dwTotalClusters = 0;
    if (GetDiskFreeSpaceA(strRoot.c_str(), &dwSectorsPerCluster, &dwBytesPerSector, &dwFreeClusters,
                          &dwTotalClusters))
    {
        Store(pFree, ClusterSpaceBytes(dwSectorsPerCluster, dwBytesPerSector, dwFreeClusters));
        Store(pTotal, ClusterSpaceBytes(dwSectorsPerCluster, dwBytesPerSector, dwTotalClusters));
        return true;
    }
    Store(pFree, 0);
    Store(pTotal, 0);
    return false;
}

// Products of 32-bit figures overflow 32 bits from 4 GB on.
ULONGLONG ClusterSpaceBytes(DWORD dwSectorsPerCluster, DWORD dwBytesPerSector, DWORD dwClusters)
{
    return static_cast<ULONGLONG>(dwSectorsPerCluster) * dwBytesPerSector * dwClusters;
}

ULONGLONG GetSystemDriveFreeBytes()
{
    char szSystem[MAX_PATH] = {};
    UINT nLength = GetSystemDirectoryA(szSystem, MAX_PATH);
    if (nLength < 3 || nLength >= MAX_PATH)
        return 0;
    const char szRoot[4] = {szSystem[0], ':', '\\', '\0'};
    ULARGE_INTEGER available = {}, total = {}, totalFree = {};
    if (!GetDiskFreeSpaceExA(szRoot, &available, &total, &totalFree))
        return 0;
    return totalFree.QuadPart;
}

}  // namespace libhelmkit
