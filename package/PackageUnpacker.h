#pragma once
// The package step of an install: locates the payload appended to the setup
// file, extracts it into the install folder with the archive engine and,
// when asked, writes the uninstaller and its header copy.

#include <windows.h>

#include <cstdint>

#include "package/PackageError.h"
#include "package/PackageReplaced.h"
#include "package/PackageWrites.h"
#include "package/UnpackCallback.h"

// A payload up to this size is read whole into memory; a larger one is
// copied through a buffer of UnpackChunkSize bytes into a temporary archive.
constexpr uint64_t UnpackBufferLimit = 524288000;
constexpr uint32_t UnpackChunkSize = 10485760;

// The settings the unpacker reads for the file route. The product keeps the
// defaults; tests lower the sizes to reach the route with small packages and
// make single steps of its copy fail.
struct UnpackFileRouteSettings {
    uint64_t nBufferLimit = UnpackBufferLimit;  // a larger payload takes the file route
    uint32_t nChunkSize = UnpackChunkSize;      // bytes copied per step
    int nFailingRead = -1;                      // the step whose read fails; -1: none
    int nFailingWrite = -1;                     // the step whose write fails; -1: none
};
UnpackFileRouteSettings& UnpackFileRoute();

// S_OK, E_POINTER (null setup path), E_ABORT (a receiver of the reports
// answered UnpackAbort and the step stopped; the code is then UnzipFileError)
// or E_FAIL; the reason of a failure is in GetPackageErrorCode. With a null
// install folder the folder is made from the header: <Program Files>\<folder
// name>. Reports UnpackStarted, then either UnpackSucceeded or UnpackFailed,
// and in between the steps of the payload's copy to the engine's temporary
// archive (PayloadCopy) and the engine's progress and events, all on the
// calling thread. pWrites, when given, is told each file and folder that the
// extraction writes, as it writes it. pReplaced, when given, takes each
// existing file the extraction replaces out of the way before it is written
// again; without it such files are deleted.
HRESULT UnpackPackage(const wchar_t* szSetupPath, UnpackCallback callback, const wchar_t* szInstallPath,
                      bool bRemoveTempFiles, bool bWriteUninstaller, IPackageWrites* pWrites = nullptr,
                      IPackageReplaced* pReplaced = nullptr);

// The install folder that the last UnpackPackage chose (also when it failed
// after choosing it); empty before the first call.
const wchar_t* GetPackageInstallPath();
