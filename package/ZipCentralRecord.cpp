#include "package/ZipCentralRecord.h"

#include "package/ZipFormat.h"

using namespace zipformat;

// The fields the local and the central header share, from the version
// needed to the extra field's length.
void WriteSharedHeaderFields(ZipByteWriter& out, const ZipCentralRecord& record, uint32_t nExtraSize)
{
    out.U16(kVersionNeeded);
    out.U16(record.nFlags);
    out.U16(record.nMethod);
    out.U16(record.nDosTime);
    out.U16(record.nDosDate);
    out.U32(record.nCrc);
    out.U32(record.nCompressedSize);
    out.U32(record.nUncompressedSize);
    out.U16(static_cast<uint32_t>(record.strName.size()));
    out.U16(nExtraSize);
}
