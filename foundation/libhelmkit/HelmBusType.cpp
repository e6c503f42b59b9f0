#include "foundation/libhelmkit/HelmBusType.h"

#include <cstdio>
#include <vector>

#include "foundation/libhelmkit/HelmDrives.h"
#include "foundation/libhelmkit/HelmScopedHandle.h"

namespace libhelmkit {

BOOL QueryStorageDescriptor(HANDLE hDevice, STORAGE_DEVICE_DESCRIPTOR* pDescriptor)
{
    if (!pDescriptor || pDescriptor->Size < sizeof(STORAGE_DEVICE_DESCRIPTOR))
        return FALSE;
    STORAGE_PROPERTY_QUERY query = {};
    query.PropertyId = StorageDeviceProperty;
    query.QueryType = PropertyStandardQuery;
    DWORD dwReturned = 0;
    return DeviceIoControl(hDevice, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof(query), pDescriptor,
                           pDescriptor->Size, &dwReturned, nullptr);
}

bool IsInternalBus(STORAGE_BUS_TYPE busType)
{
    return busType != BusTypeUsb && busType != BusType1394;
}

bool IsInternalFixedDrive(const char* pszPath)
{
    if (!IsFixedDrive(pszPath))
        return false;
    char szDevice[8];
    std::snprintf(szDevice, sizeof(szDevice), "\\\\?\\%c:", pszPath[0]);
    ScopedHandle device(CreateFileA(szDevice, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
    if (!device.IsValid())
        return false;
    std::vector<BYTE> buffer(kStorageDescriptorSize);
    auto* pDescriptor = reinterpret_cast<STORAGE_DEVICE_DESCRIPTOR*>(buffer.data());
    pDescriptor->Size = kStorageDescriptorSize;
    return QueryStorageDescriptor(device.Get(), pDescriptor) && IsInternalBus(pDescriptor->BusType);
}

}  // namespace libhelmkit
