#pragma once
// Constants of the zip format as this system writes and reads it, and the
// time conversions its headers need.

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace zipformat {

constexpr size_t kBlockSize = 16384;
constexpr size_t kNameCapacity = 260;  // wide characters, terminator included
constexpr size_t kUtf8NameLimit = 259; // bytes, a folder's "/" included

constexpr uint16_t kVersionMadeBy = 0x0B17;
constexpr uint16_t kVersionNeeded = 20;
constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagDataDescriptor = 0x0008;
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;
constexpr int kDeflateLevel = 8;

constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr uint32_t kDescriptorSignature = 0x08074B50;
constexpr uint32_t kCentralHeaderSignature = 0x02014B50;
constexpr uint32_t kEndRecordSignature = 0x06054B50;
constexpr uint32_t kLocalHeaderSize = 30;
constexpr uint32_t kCentralHeaderSize = 46;
constexpr uint32_t kLocalExtraSize = 17;
constexpr uint32_t kCentralExtraSize = 9;
constexpr uint32_t kDescriptorSize = 16;
constexpr uint32_t kEncryptionHeaderSize = 12;

// External attributes: MS-DOS attribute bits low, a Unix mode high.
constexpr uint32_t kDosAttributeMask = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                       FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY |
                                       FILE_ATTRIBUTE_ARCHIVE;
constexpr uint32_t kUnixDirectory = 0x40000000;
constexpr uint32_t kUnixRegular = 0x80000000;
constexpr uint32_t kUnixOwnerRead = 0x01000000;
constexpr uint32_t kUnixOwnerWrite = 0x00800000;
constexpr uint32_t kUnixOwnerExecute = 0x00400000;
constexpr uint32_t kStreamAttributes = kUnixRegular;
constexpr uint32_t kFolderAttributes = 0x41C00010;

constexpr uint64_t kFileTimeTo1970 = 116444736000000000ULL;

uint32_t FileTimeToUnix(const FILETIME& ft);
// The local time taken as if it were a UTC time, as the entries of streams
// and folders carry it.
uint32_t CurrentTimeAsUnix();
// MS-DOS date and time of a count of seconds since 1970-01-01 (proleptic
// Gregorian calendar, no time-zone shift).
void UnixToDos(uint32_t nTime, uint16_t& nDosDate, uint16_t& nDosTime);
// Names whose extension says they are packed already: stored, not deflated.
bool IsStoredExtension(const wchar_t* szName);

} // namespace zipformat
