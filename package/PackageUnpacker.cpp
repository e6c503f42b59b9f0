#include "package/PackageUnpacker.h"

#include <shlwapi.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "foundation/Folders.h"
#include "foundation/JFile.h"
#include "foundation/Log.h"
#include "foundation/PathUtil.h"
#include "foundation/ShellFolders.h"
#include "foundation/TextConv.h"
#include "package/C7ZOperator.h"
#include "package/PackageHeader.h"

namespace {

// The folder chosen by the last call; read by the install flow afterwards.
std::wstring g_PackageInstallPath;

const wchar_t kUninstallerName[] = L"uninstall.exe";
const wchar_t kHeaderCopySuffix[] = L".bin";
const wchar_t kTempArchiveFolder[] = L"_7z";
const wchar_t kTempArchiveName[] = L"7ZFile.7z";

void Notify(const UnpackCallback& callback, int nKind, unsigned int nValue)
{
    if (callback)
        callback(nKind, nValue, 0);
}

// A report whose receiver may answer UnpackAbort: true when it did.
bool AsksToStop(const UnpackCallback& callback, int nKind, unsigned int nValue)
{
    return callback && callback(nKind, nValue, 0) == UnpackAbort;
}

// A receiver of the reports stopped the step: logged and reported as a stop,
// with the code of an extraction that did not end, and E_ABORT.
HRESULT Stopped(const UnpackCallback& callback, const char* szWhere)
{
    LogPrintf("Unpack stopped by the host %s.\n", szWhere);
    SetPackageErrorCode(PackageError::UnzipFileError);
    Notify(callback, UnpackFailed, 10001);
    return E_ABORT;
}

// Stores the reason, reports the failure and gives the step's result.
HRESULT Fail(const UnpackCallback& callback, int nCode, unsigned int nReport = 10001)
{
    SetPackageErrorCode(nCode);
    Notify(callback, UnpackFailed, nReport);
    return E_FAIL;
}

HRESULT Fail(const UnpackCallback& callback, PackageError eCode, unsigned int nReport = 10001)
{
    return Fail(callback, static_cast<int>(eCode), nReport);
}

std::string ToAnsi(const std::wstring& strText)
{
    std::string strOut;
    WideCharsToAnsi(strText.c_str(), strOut);
    return strOut;
}

void LogExtractFailure(const std::string& strInstallA, const std::string& strError, const std::string& strFailedItems)
{
    LogPrintf("Failed unpack file.\n");
    LogPrintf("Install path %s.\n", strInstallA.c_str());
    LogPrintf("UnZip error :%s.\n", strError.c_str());
    // The line above names no cause: a file in use, a full disk, a drive
    // gone and bad data all read the same there.
    if (!strFailedItems.empty())
        LogPrintf("UnZip failed at %s.\n", strFailedItems.c_str());
}

bool ReadExactly(JFile& file, void* pBuffer, uint64_t nSize)
{
    return file.Read(pBuffer, static_cast<size_t>(nSize)) == static_cast<int64_t>(nSize);
}

UnpackFileRouteSettings g_fileRoute;

// <temp>\<tick>\_7z for a payload too large to hold in memory; empty when
// there is no temporary folder, the path would not fit, or its narrow form,
// which the engine is given, would name another folder.
std::wstring MakeTempArchiveFolder()
{
    const std::wstring strTemp = GetTempFolder();
    wchar_t szTick[16];
    std::swprintf(szTick, 16, L"%lx", GetTickCount());
    const std::wstring strTick = strTemp.empty() ? std::wstring() : PathJoin(strTemp, szTick);
    const std::wstring strFolder = strTick.empty() ? std::wstring() : PathJoin(strTick, kTempArchiveFolder);
    if (strFolder.empty() || !IsAnsiExact(strFolder)) {
        LogPrintf("Temporary folder unusable for the archive: none, too long, or outside the ANSI code page.\n");
        return std::wstring();
    }
    return strFolder;
}

// Removes <temp>\<tick>\_7z with its contents, and the <tick> folder when
// nothing else is in it.
void RemoveTempArchiveFolder(const std::wstring& strTempFolder)
{
    DeleteDirectoryTree(strTempFolder);
    const size_t nSlash = strTempFolder.find_last_of(L'\\');
    if (nSlash != std::wstring::npos)
        RemoveDirectoryW(strTempFolder.substr(0, nSlash).c_str());
}

enum class CopyOutcome { Copied, ReadFailed, WriteFailed, Stopped };

// Copies the payload chunk by chunk from the setup file into the archive;
// the settings' failing steps fail as a real read or write would. Before
// each chunk, and once all is copied, the callback may stop the copy: no
// engine report comes before the copy ends.
CopyOutcome CopyPayload(JFile& setup, uint64_t nPayloadOffset, uint64_t nPayloadSize, JFile& archive,
                        std::vector<unsigned char>& buffer, const UnpackCallback& callback)
{
    if (setup.Seek(static_cast<int64_t>(nPayloadOffset), SEEK_SET) != 0)
        return CopyOutcome::ReadFailed;
    const uint32_t nChunkSize = g_fileRoute.nChunkSize;
    uint64_t nCopied = 0;
    for (int nStep = 0;; ++nStep) {
        const unsigned int nPercent = nPayloadSize ? static_cast<unsigned int>(nCopied * 100 / nPayloadSize) : 0;
        if (AsksToStop(callback, PayloadCopy, nPercent))
            return CopyOutcome::Stopped;
        if (nCopied >= nPayloadSize)
            return CopyOutcome::Copied;
        const uint64_t nLeft = nPayloadSize - nCopied;
        const size_t nChunk = static_cast<size_t>(nLeft < nChunkSize ? nLeft : nChunkSize);
        if (nStep == g_fileRoute.nFailingRead || !ReadExactly(setup, buffer.data(), nChunk))
            return CopyOutcome::ReadFailed;
        if (nStep == g_fileRoute.nFailingWrite ||
            archive.Write(buffer.data(), nChunk) != static_cast<int64_t>(nChunk))
            return CopyOutcome::WriteFailed;
        nCopied += nChunk;
    }
}

// Copies the payload through a buffer of one chunk into the temporary
// archive and extracts that. The temporary folder is removed in every case.
HRESULT ExtractThroughFile(JFile& setup, uint64_t nPayloadOffset, uint64_t nPayloadSize,
                           const std::string& strInstallA, const UnpackCallback& callback, IPackageWrites* pWrites,
                           IPackageReplaced* pReplaced)
{
    LogPrintf("Unpack file use File.\n");
    std::vector<unsigned char> buffer;
    try {
        buffer.resize(static_cast<size_t>(g_fileRoute.nChunkSize) + 1);
    } catch (const std::exception&) {
        return Fail(callback, PackageError::MallocBrror);
    }

    const std::wstring strTempFolder = MakeTempArchiveFolder();
    const std::wstring strArchive = strTempFolder.empty() ? std::wstring() : PathJoin(strTempFolder, kTempArchiveName);
    if (!strArchive.empty())
        CreateDirectoryTree(strTempFolder);
    JFile archive;
    if (strArchive.empty() || !archive.Open(strArchive, JFILE_WRITE | JFILE_BINARY)) {
        const int nCode = strArchive.empty() ? -1 : archive.GetErrorCode();
        LogPrintf("Open file 7z error %d.\n", nCode);
        if (!strTempFolder.empty())
            RemoveTempArchiveFolder(strTempFolder);
        Notify(callback, UnpackFailed, 10001);
        SetPackageErrorCode(nCode);
        return E_FAIL;
    }

    const CopyOutcome eCopy = CopyPayload(setup, nPayloadOffset, nPayloadSize, archive, buffer, callback);
    archive.Close();
    buffer.clear();
    buffer.shrink_to_fit();
    if (eCopy != CopyOutcome::Copied) {
        RemoveTempArchiveFolder(strTempFolder);
        if (eCopy == CopyOutcome::Stopped)
            return Stopped(callback, "while the payload was copied");
        const bool bReadFailed = eCopy == CopyOutcome::ReadFailed;
        LogPrintf(bReadFailed ? "Read payload error.\n" : "Write temp 7z file error.\n");
        return Fail(callback, bReadFailed ? PackageError::ReadFileError : PackageError::UnzipFileError);
    }

    C7ZOperator op;
    op.SetCallback(callback);
    op.SetWrites(pWrites);
    op.SetReplaced(pReplaced);
    LogPrintf("Begin unpack file.\n");
    std::string strError;
    const bool bExtracted = op.ExtractFromFile(ToAnsi(strArchive).c_str(), strInstallA.c_str(), nullptr, strError);
    RemoveTempArchiveFolder(strTempFolder);
    if (!bExtracted) {
        if (op.WasStopped())
            return Stopped(callback, "during the extraction");
        LogExtractFailure(strInstallA, strError, op.GetFailedItems());
        return Fail(callback, PackageError::UnzipFileError);
    }
    return S_OK;
}

// Reads the payload whole into memory and hands it to the front end, which
// writes its own temporary archive and extracts that.
HRESULT ExtractFromMemory(JFile& setup, uint64_t nPayloadOffset, uint64_t nPayloadSize,
                          const std::string& strInstallA, const UnpackCallback& callback, bool bRemoveTempFiles,
                          IPackageWrites* pWrites, IPackageReplaced* pReplaced)
{
    LogPrintf("Unpack file use buffer.\n");
    unsigned char* pBuffer = new (std::nothrow) unsigned char[static_cast<size_t>(nPayloadSize) + 1];
    if (!pBuffer)
        return Fail(callback, PackageError::MallocBrror);
    std::memset(pBuffer, 0, static_cast<size_t>(nPayloadSize) + 1);

    const bool bRead = setup.Seek(static_cast<int64_t>(nPayloadOffset), SEEK_SET) == 0 &&
                       ReadExactly(setup, pBuffer, nPayloadSize);
    if (!bRead) {
        delete[] pBuffer;
        LogPrintf("Read payload error.\n");
        return Fail(callback, PackageError::ReadFileError);
    }
    LogPrintf("Buffer Info: Start(%d), size(%d), pBuffer(%08X).\n", static_cast<int>(nPayloadOffset),
              static_cast<int>(nPayloadSize), static_cast<unsigned int>(reinterpret_cast<uintptr_t>(pBuffer)));

    C7ZOperator op;
    op.SetCallback(callback);
    op.SetWrites(pWrites);
    op.SetReplaced(pReplaced);
    LogPrintf("Begin unpack file.\n");
    std::string strError;
    const bool bExtracted = op.ExtractFromBuffer(pBuffer, static_cast<int>(nPayloadSize), strInstallA.c_str(), nullptr,
                                                 strError, bRemoveTempFiles);
    delete[] pBuffer;
    if (!bExtracted) {
        if (op.WasStopped())
            return Stopped(callback, "before the extraction ended");
        LogExtractFailure(strInstallA, strError, op.GetFailedItems());
        return Fail(callback, PackageError::UnzipFileError);
    }
    LogPrintf("Finish unpack file.\n");
    return S_OK;
}

// "uninstall.exe" from the package's uninstaller image, and its header copy.
// The image's range was checked against the file before anything was
// extracted; an image that does not fit in memory fails the step.
HRESULT WriteUninstaller(JFile& setup, const PackageHeader& header, const wchar_t* szUninstallerPath,
                         const UnpackCallback& callback)
{
    std::vector<unsigned char> image;
    try {
        image.assign(header.GetUninstallerSize(), 0);
    } catch (const std::exception&) {
        // bad_alloc, or length_error beyond the largest block a 32-bit
        // process can address.
        LogPrintf("Uninstaller image too large.\n");
        return Fail(callback, PackageError::MallocBrror);
    }
    if (!image.empty() && (setup.Seek(static_cast<int64_t>(header.GetUninstallerOffset()), SEEK_SET) != 0 ||
                           !ReadExactly(setup, image.data(), image.size()))) {
        LogPrintf("Read uninstaller error.\n");
        return Fail(callback, PackageError::ReadFileError);
    }
    // An install whose uninstaller or header copy is missing cannot be
    // removed again, so either write failing fails the step.
    LogPrintf("Write uninstall file.\n");
    JFile out;
    const bool bWritten = out.Open(szUninstallerPath, JFILE_WRITE | JFILE_BINARY) &&
                          (image.empty() || out.Write(image.data(), image.size()) ==
                                                static_cast<int64_t>(image.size()));
    if (!out.Close() || !bWritten) {
        LogPrintf("Write uninstall file error.\n");
        return Fail(callback, PackageError::InstallFileError);
    }
    LogPrintf("Write uninstall bin.\n");
    const std::wstring strHeaderCopy = std::wstring(szUninstallerPath) + kHeaderCopySuffix;
    if (FAILED(WritePackageHeaderFile(strHeaderCopy.c_str(), header))) {
        LogPrintf("Write uninstall bin error.\n");
        return Fail(callback, PackageError::InstallFileError);
    }
    return S_OK;
}

} // namespace

HRESULT UnpackPackage(const wchar_t* szSetupPath, UnpackCallback callback, const wchar_t* szInstallPath,
                      bool bRemoveTempFiles, bool bWriteUninstaller, IPackageWrites* pWrites,
                      IPackageReplaced* pReplaced)
{
    if (!szSetupPath) {
        SetPackageErrorCode(PackageError::PointNull);
        return E_POINTER;
    }
    Notify(callback, UnpackStarted, 0);

    JFile setup;
    if (!setup.Open(szSetupPath, JFILE_READ | JFILE_BINARY)) {
        const int nCode = setup.GetErrorCode();
        LogPrintf("Open file error %d.\n", nCode);
        Notify(callback, UnpackFailed, 10001);
        SetPackageErrorCode(nCode);
        return E_FAIL;
    }

    // The header: its offset must leave room for all 4096 bytes in the file.
    const int64_t nFileLength = setup.GetSize();
    unsigned char offsetBytes[8] = {};
    if (setup.Seek(PackageHeader::kHeaderOffsetPosition, SEEK_SET) == 0)
        setup.Read(offsetBytes, sizeof(offsetBytes));
    uint64_t nHeaderOffset = 0;
    for (int i = 7; i >= 0; --i)
        nHeaderOffset = (nHeaderOffset << 8) | offsetBytes[i];
    if (nFileLength < 0 || !IsHeaderOffsetValid(nHeaderOffset, static_cast<uint64_t>(nFileLength))) {
        LogPrintf("Offset error %d  Offset - %d  file length- %d.\n", static_cast<int>(PackageError::OffsetError),
                  static_cast<int>(nHeaderOffset), static_cast<int>(nFileLength));
        return Fail(callback, PackageError::OffsetError);
    }
    PackageHeader header;
    if (setup.Seek(static_cast<int64_t>(nHeaderOffset), SEEK_SET) != 0 ||
        !ReadExactly(setup, header.bytes, PackageHeader::kSize)) {
        LogPrintf("Read header error.\n");
        return Fail(callback, PackageError::ReadFileError);
    }

    // The install folder: the one given, or <Program Files>\<folder name>.
    wchar_t szFolder[MAX_PATH] = {};
    if (szInstallPath) {
        g_PackageInstallPath = szInstallPath;
        if (std::wcslen(szInstallPath) >= MAX_PATH) {
            LogPrintf("Install path too long (%u characters).\n", static_cast<unsigned int>(std::wcslen(szInstallPath)));
            return Fail(callback, PackageError::DirWriteError, 10002);
        }
        CreateDirectoryTree(szInstallPath);
        std::wcscpy(szFolder, szInstallPath);
        LogPrintf("StrCpyW lpszProgram. \n");
    } else {
        std::wstring strFolderName;
        AnsiToWideString(header.GetFolderName(), strFolderName);
        if (!GetProgramFilesPath(szFolder, strFolderName.c_str(), true, header.Is64Bit()))
            LogPrintf("No install folder below Program Files: the folder is unknown or the path too long.\n");
        g_PackageInstallPath = szFolder;
        LogPrintf("GetProgramPath lpszProgram. \n");
    }
    const std::string strInstallA = ToAnsi(szFolder);
    LogPrintf("lpszProgram path :%s \n", strInstallA.c_str());
    if (!PathFileExistsW(szFolder))
        return Fail(callback, PackageError::DirWriteError, 10002);
    // The engine takes narrow paths: a folder with characters outside the
    // ANSI code page would reach it as another folder.
    if (!IsAnsiExact(szFolder)) {
        LogPrintf("Install path cannot be passed in the ANSI code page.\n");
        return Fail(callback, PackageError::UnzipFileError);
    }

    // The payload range, checked so that no sum can wrap around.
    const uint64_t nPayloadOffset = header.GetPayloadOffset();
    const uint64_t nPayloadSize = header.GetPayloadSize();
    if (!IsRangeInsideFile(nPayloadOffset, nPayloadSize, static_cast<uint64_t>(nFileLength))) {
        LogPrintf("Payload out of range: offset %llu, size %llu, file length %lld.\n",
                  static_cast<unsigned long long>(nPayloadOffset), static_cast<unsigned long long>(nPayloadSize),
                  static_cast<long long>(nFileLength));
        return Fail(callback, PackageError::ReadFileError);
    }
    // The uninstaller image is read whole into memory: a size beyond the file
    // is a broken package, found before anything is extracted.
    if (bWriteUninstaller &&
        !IsRangeInsideFile(header.GetUninstallerOffset(), header.GetUninstallerSize(), static_cast<uint64_t>(nFileLength))) {
        LogPrintf("Uninstaller out of range: offset %llu, size %lu, file length %lld.\n",
                  static_cast<unsigned long long>(header.GetUninstallerOffset()),
                  static_cast<unsigned long>(header.GetUninstallerSize()), static_cast<long long>(nFileLength));
        return Fail(callback, PackageError::ReadFileError);
    }

    const HRESULT hr = nPayloadSize > g_fileRoute.nBufferLimit
                           ? ExtractThroughFile(setup, nPayloadOffset, nPayloadSize, strInstallA, callback, pWrites,
                                                pReplaced)
                           : ExtractFromMemory(setup, nPayloadOffset, nPayloadSize, strInstallA, callback,
                                               bRemoveTempFiles, pWrites, pReplaced);
    if (FAILED(hr))
        return hr;

    const bool bHaveUninstallerPath = PathAppendW(szFolder, kUninstallerName) != FALSE;
    if (bWriteUninstaller) {
        if (!bHaveUninstallerPath) {
            LogPrintf("Uninstaller path too long.\n");
            return Fail(callback, PackageError::InstallFileError);
        }
        if (FAILED(WriteUninstaller(setup, header, szFolder, callback)))
            return E_FAIL;
    }
    setup.Close();

    Notify(callback, UnpackSucceeded, 0);
    return S_OK;
}

const wchar_t* GetPackageInstallPath()
{
    return g_PackageInstallPath.c_str();
}

UnpackFileRouteSettings& UnpackFileRoute()
{
    return g_fileRoute;
}
