#pragma once
// What the central directory keeps of one entry, and the header fields that
// the local and the central header share.

#include <cstdint>
#include <string>

#include "package/ZipByteWriter.h"

struct ZipCentralRecord {
    uint16_t nFlags;
    uint16_t nMethod;
    uint16_t nDosTime;
    uint16_t nDosDate;
    uint32_t nCrc;
    uint32_t nCompressedSize;
    uint32_t nUncompressedSize;
    uint32_t nExternalAttributes;
    uint32_t nLocalHeaderOffset;
    uint32_t nModifyTime;
    std::string strName;
};

// The fields the local and the central header share, from the version
// needed to the extra field's length.
void WriteSharedHeaderFields(ZipByteWriter& out, const ZipCentralRecord& record, uint32_t nExtraSize);
