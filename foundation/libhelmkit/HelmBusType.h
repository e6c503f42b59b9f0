#pragma once
// Whether a fixed drive is built in or attached from outside (USB, 1394),
// from the storage descriptor of its device.

#include <windows.h>
#include <winioctl.h>

namespace libhelmkit {

// Size of the descriptor buffer IsInternalFixedDrive queries with.
constexpr DWORD kStorageDescriptorSize = 551;

// The device's standard storage-device property into pDescriptor, whose
// Size field the caller set to the buffer's size; the DeviceIoControl result.
BOOL QueryStorageDescriptor(HANDLE hDevice, STORAGE_DEVICE_DESCRIPTOR* pDescriptor);
// The drive of the path's first character is fixed and its bus is neither
// USB nor 1394.
bool IsInternalFixedDrive(const char* pszPath);
// A bus of a built-in drive: neither USB nor 1394.
bool IsInternalBus(STORAGE_BUS_TYPE busType);

}  // namespace libhelmkit
