#pragma once

// Decisions about the target machine that take their inputs as arguments,
// so that they can be checked for any Windows version or folder content.

#include <windows.h>

#include <string>

// The bit of the supported-Windows mask that a version falls under:
// 0x40 Windows 11 (build 22000 and later), 0x20 Windows 10, 0x10 8.1,
// 0x08 8, 0x04 7, 0x02 Vista, 0x01 older, 0 an unknown 6.x.
int GetOsVersionBit(DWORD major, DWORD minor, DWORD build);
bool IsOsVersionSupported(DWORD major, DWORD minor, DWORD build, int supportedMask);

// Whether the product's Documents folder holds anything but the log of the
// running setup itself (exactly one folder "Log" with exactly one file
// "install.log" in it).
bool IsLeftoverData(const std::wstring& folder);
