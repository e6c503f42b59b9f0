#include "package/ZipResult.h"

const char* ZipResultMessage(ZipResult nCode)
{
    switch (nCode) {
    case ZipOk: return "Success";
    case ZipErrDuplicateHandle: return "Culdn't duplicate handle";
    case ZipErrNoFile: return "Couldn't create/open file";
    case ZipErrNoAlloc: return "Failed to allocate memory";
    case ZipErrWrite: return "Error writing to file";
    case ZipErrNotFound: return "File not found in the zipfile";
    case ZipErrMore: return "Still more data to unzip";
    case ZipErrCorrupt: return "Zipfile is corrupt or not a zipfile";
    case ZipErrRead: return "Error reading file";
    case ZipErrArgs: return "Caller: faulty arguments";
    case ZipErrNotMemory: return "Caller: can only get memory of a memory zipfile";
    case ZipErrMemorySize: return "Caller: not enough space allocated for memory zipfile";
    case ZipErrPreviousError: return "Caller: there was a previous error";
    case ZipErrEnded: return "Caller: additions to the zip have already been ended";
    case ZipErrWrongSize: return "Zip-bug: the anticipated size turned out wrong";
    case ZipErrPartialUnzip: return "Caller: the file had already been partially unzipped";
    case ZipErrMixedMode: return "Caller: mixing creation and opening of zip";
    case ZipErrNotInitialised: return "Zip-bug: internal initialisation not completed";
    case ZipErrSeek: return "Zip-bug: trying to seek the unseekable";
    case ZipErrNoChange: return "Zip-bug: tried to change mind, but not allowed";
    case ZipErrFlate: return "Zip-bug: an internal error during flation";
    default: return "unknown zip result code";
    }
}

void* ZipHandleObject(ZipHandle hZip, int nKind, ZipResult& nResult)
{
    if (!hZip) {
        nResult = ZipErrArgs;
        return nullptr;
    }
    if (hZip->nKind != nKind) {
        nResult = ZipErrMixedMode;
        return nullptr;
    }
    nResult = ZipOk;
    return hZip->pObject;
}
