#include "package/C7ZDriver.h"

#include <windows.h>
#include <shlwapi.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/LinkFreeFolder.h"
#include "foundation/Log.h"
#include "foundation/PathUtil.h"
#include "foundation/TextConv.h"
#include "package/ArchiveEngine.h"
#include "package/C7ZOperator.h"
#include "package/PackageReplaced.h"
#include "package/PackageWrites.h"

namespace {

constexpr size_t kProgramPathSize = 520;
constexpr int kMaxArguments = 5;
constexpr char kArchiveFolderName[] = "_7z/";
constexpr char kArchiveFileName[] = "7ZFile.7z";

// The engine's argument vector: up to five arguments of at most 1023 bytes
// each. An argument that does not fit is refused rather than cut, since a
// cut path would name another folder.
class ArgumentVector {
public:
    bool AddProgramPath()
    {
        char szPath[kProgramPathSize] = {};
        const DWORD dwLength = GetModuleFileNameA(nullptr, szPath, sizeof(szPath));
        return dwLength != 0 && dwLength < sizeof(szPath) && Add(szPath);
    }

    bool Add(const char* szPrefix, const char* szValue = "", const char* szSuffix = "")
    {
        if (m_nCount >= kMaxArguments)
            return false;
        char* szSlot = m_slots[m_nCount];
        const int nLength = std::snprintf(szSlot, C7ZDriver::kArgumentSize, "%s%s%s", szPrefix, szValue, szSuffix);
        if (nLength < 0 || static_cast<size_t>(nLength) >= C7ZDriver::kArgumentSize)
            return false;
        m_pointers[m_nCount] = szSlot;
        ++m_nCount;
        return true;
    }

    int Count() const { return m_nCount; }
    char** Pointers() { return m_pointers; }

private:
    char m_slots[kMaxArguments][C7ZDriver::kArgumentSize] = {};
    char* m_pointers[kMaxArguments] = {};
    int m_nCount = 0;
};

bool HasPassword(const char* szPassword)
{
    return szPassword && *szPassword;
}

// Exit codes 0 (success) and 1 (warnings only) leave a complete result; 2
// and above mean a damaged archive, a bad command, lack of memory or a break.
bool IsSuccessfulExit(int nExitCode)
{
    return nExitCode == EngineExitSuccess || nExitCode == EngineExitWarning;
}

bool IsFolderHandle(HANDLE hItem)
{
    FILE_BASIC_INFO basic = {};
    return GetFileInformationByHandleEx(hItem, FileBasicInfo, &basic, sizeof(basic)) &&
           (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

int C7ZDriver::Answer(int nResult)
{
    if (nResult == E_ABORT)
        m_bStopped = true;
    return nResult;
}

int C7ZDriver::ReportEvent(int nCode)
{
    return Answer(m_pTarget ? m_pTarget->OnError(nCode) : S_OK);
}

int C7ZDriver::ReportProgress(int nLow, int nHigh)
{
    return Answer(m_pTarget ? m_pTarget->OnProgress(nLow, nHigh) : S_OK);
}

int C7ZDriver::ReportCopy(int nPercent)
{
    return Answer(m_pTarget ? m_pTarget->OnCopyProgress(nPercent) : S_OK);
}

void C7ZDriver::ReportOutput(int nKind, const wchar_t* szPath, void* pFile, unsigned int nError)
{
    if (!szPath)
        return;
    if (nKind == EngineOutputItemFailed || nKind == EngineOutputItemDamaged) {
        NoteFailedItem(nKind, szPath, nError);
        return;
    }
    if (!m_pWrites)
        return;
    if (nKind == EngineOutputFile)
        m_pWrites->OnFileCreated(szPath, static_cast<HANDLE>(pFile));
    else if (nKind == EngineOutputFileDone)
        m_pWrites->OnFileWritten(szPath, static_cast<HANDLE>(pFile));
    else if (nKind == EngineOutputFolder)
        m_pWrites->OnFolderMade(szPath);
}

void C7ZDriver::NoteFailedItem(int nKind, const wchar_t* szPath, unsigned int nError)
{
    // The first failure is the cause; later ones are mostly its echoes (a
    // full disk fails every item after it).
    ++m_nFailedItems;
    if (m_nFailedItems > 1)
        return;
    const std::string strItem = *szPath ? WideToAnsi(szPath) : std::string("(no item)");
    if (nKind == EngineOutputItemDamaged)
        m_strFailedItem = "item " + strItem + ", damaged data (engine result " + std::to_string(nError) + ")";
    else
        m_strFailedItem = "item " + strItem + ", system error " + std::to_string(nError);
}

std::string C7ZDriver::DescribeFailedItems() const
{
    if (m_nFailedItems == 0)
        return std::string();
    if (m_nFailedItems == 1)
        return m_strFailedItem;
    return m_strFailedItem + " (and " + std::to_string(m_nFailedItems - 1) + " more failed items)";
}

void OnEngineOutput(void* pContext, int nKind, const wchar_t* szPath, void* pFile, unsigned int nError)
{
    if (pContext)
        static_cast<C7ZDriver*>(pContext)->ReportOutput(nKind, szPath, pFile, nError);
}

bool C7ZDriver::MoveReplacedAside(const wchar_t* szPath)
{
    if (!m_pReplaced || !szPath) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return m_pReplaced->MoveAside(szPath);
}

int OnEngineReplace(void* pContext, const wchar_t* szPath)
{
    if (!pContext) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return static_cast<C7ZDriver*>(pContext)->MoveReplacedAside(szPath) ? 1 : 0;
}

bool C7ZDriver::KeepCreatedItem(const wchar_t* szPath, HANDLE hItem)
{
    std::wstring strLanded;
    if (!szPath || m_outputCheck.IsInFolder(szPath, hItem, strLanded))
        return true;
    // The file or folder is the run's own, made a moment ago and still
    // empty: it goes by its handle, so nothing else at its name is touched
    // (a folder that holds anything by now cannot be marked, and stays).
    const bool bMarked = DeleteWhenClosed(hItem);
    const std::string strWhere = strLanded.empty() ? "an unknown place" : WideToAnsi(strLanded);
    if (IsFolderHandle(hItem))
        LogPrintf("Archive engine: the folder (%s) was made at (%s), outside the folder it extracts to: %s.\n",
                  WideToAnsi(szPath).c_str(), strWhere.c_str(),
                  bMarked ? "it is removed, and the extraction stops there" : "it cannot be removed");
    else
        LogPrintf("Archive engine: the file of (%s) was created at (%s), outside the folder it extracts to: %s.\n",
                  WideToAnsi(szPath).c_str(), strWhere.c_str(),
                  bMarked ? "it is deleted, and the extraction stops there" : "it cannot be deleted");
    SetLastError(ERROR_REPARSE_TAG_MISMATCH);
    return false;
}

int OnEngineCreated(void* pContext, const wchar_t* szPath, void* pItem)
{
    if (!pContext) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return static_cast<C7ZDriver*>(pContext)->KeepCreatedItem(szPath, static_cast<HANDLE>(pItem)) ? 1 : 0;
}

bool C7ZDriver::IsFolderInside(const wchar_t* szPath, HANDLE hFolder)
{
    std::wstring strLanded;
    if (!szPath || m_outputCheck.IsInFolder(szPath, hFolder, strLanded))
        return true;
    LogPrintf("Archive engine: the folder (%s) is at (%s) by now, outside the folder it extracts to: its times are "
              "left as they are.\n",
              WideToAnsi(szPath).c_str(), strLanded.empty() ? "an unknown place" : WideToAnsi(strLanded).c_str());
    return false;
}

int OnEngineInside(void* pContext, const wchar_t* szPath, void* pFolder)
{
    if (!pContext)
        return 0;
    return static_cast<C7ZDriver*>(pContext)->IsFolderInside(szPath, static_cast<HANDLE>(pFolder)) ? 1 : 0;
}

int OnEngineEvent(void* pContext, int nCode)
{
    return pContext ? static_cast<C7ZDriver*>(pContext)->ReportEvent(nCode) : S_OK;
}

int OnEngineProgress(void* pContext, unsigned int nLow, unsigned int nHigh)
{
    return pContext ? static_cast<C7ZDriver*>(pContext)->ReportProgress(static_cast<int>(nLow), static_cast<int>(nHigh))
                    : S_OK;
}

bool C7ZDriver::RunExtract(const char* szOutFolder, const char* szArchivePath, const char* szPassword)
{
    if (!szOutFolder || !szArchivePath)
        return false;
    ArgumentVector args;
    if (!args.AddProgramPath() || !args.Add("x") || !args.Add(szArchivePath) || !args.Add("-o", szOutFolder) ||
        (HasPassword(szPassword) && !args.Add("-p", szPassword))) {
        LogPrintf("Archive engine arguments do not fit.\n");
        return false;
    }
    // The engine keeps the setting: the next run (of another driver) sets
    // its own.
    // Failed items are noted for the log whoever listens to the writes.
    ArchiveHost_SetOutputCallback(OnEngineOutput);
    ArchiveHost_SetReplaceCallback(m_pReplaced ? OnEngineReplace : nullptr);
    // Every file and folder lands below the output folder, and only such a
    // folder gets its times, whoever listens to the writes.
    m_outputCheck.Reset(AnsiToWide(szOutFolder));
    ArchiveHost_SetCreatedCallback(OnEngineCreated);
    ArchiveHost_SetInsideCallback(OnEngineInside);
    const int nExitCode = alonemain(args.Count(), args.Pointers(), this, OnEngineEvent, OnEngineProgress);
    ArchiveHost_SetInsideCallback(nullptr);
    ArchiveHost_SetCreatedCallback(nullptr);
    ArchiveHost_SetReplaceCallback(nullptr);
    ArchiveHost_SetOutputCallback(nullptr);
    if (!IsSuccessfulExit(nExitCode)) {
        if (m_bStopped)
            LogPrintf("Archive engine stopped by the host (exit code %d).\n", nExitCode);
        else
            LogPrintf("Archive engine exit code %d.\n", nExitCode);
        return false;
    }
    // The engine's printer reports at most every 200 ms and may miss the
    // last step; a complete extraction is 100 percent.
    ReportProgress(100, 0);
    return true;
}

bool C7ZDriver::RunCompress(const char* szFolder, const char* szArchivePath, const char* szPassword)
{
    if (!szFolder || !szArchivePath)
        return false;
    ArgumentVector args;
    bool bBuilt;
    if (HasPassword(szPassword)) {
        bBuilt = args.AddProgramPath() && args.Add("a") && args.Add(szArchivePath) && args.Add(szFolder, "/*") &&
                 args.Add("-p", szPassword);
    } else {
        bBuilt = args.AddProgramPath() && args.Add("-mmt4") && args.Add("a") && args.Add(szArchivePath) &&
                 args.Add(szFolder, "/*");
    }
    if (!bBuilt) {
        LogPrintf("Archive engine arguments do not fit.\n");
        return false;
    }
    LogPrintf("begin run alonemain!");
    const int nExitCode = alonemain(args.Count(), args.Pointers(), this, OnEngineEvent, OnEngineProgress);
    LogPrintf("end run alonemain!");
    if (!IsSuccessfulExit(nExitCode)) {
        LogPrintf("Archive engine exit code %d.\n", nExitCode);
        return false;
    }
    return true;
}

bool C7ZDriver::ExtractBuffer(const void* pBuffer, int nSize, const char* szOutFolder, const char* szPassword,
                              std::string& strError, bool bRemoveTempFiles)
{
    if (!pBuffer || !szOutFolder || nSize < 0)
        return false;
    char szTempFolder[MAX_PATH] = {};
    MakeTempFolder(szTempFolder);
    const std::string strArchiveFolder = std::string(szTempFolder) + kArchiveFolderName;
    const std::string strArchive = strArchiveFolder + kArchiveFileName;

    LogPrintf("begin run WriteFile!");
    const bool bPlaced = szTempFolder[0] && strArchive.size() < MAX_PATH && MakeFolderChain(strArchiveFolder.c_str());
    const WriteOutcome eWrite =
        bPlaced ? WriteArchive(strArchive.c_str(), pBuffer, static_cast<size_t>(nSize)) : WriteOutcome::Failed;
    if (eWrite == WriteOutcome::Stopped) {
        DeleteTree(szTempFolder, 0);
        LogPrintf("Write of the temporary archive stopped by the host.\n");
        strError = kStoppedError;
        return false;
    }
    if (eWrite != WriteOutcome::Written) {
        if (szTempFolder[0])
            DeleteTree(strArchiveFolder.c_str(), 0);
        ReportEvent(static_cast<int>(ArchiveEngineEvent::ArchiveUnavailable));
        strError = "Write 7z file error";
        return false;
    }
    LogPrintf("end run WriteFile!");
    std::printf("Temp File : %s, Flag : %d\n", strArchive.c_str(), PathFileExistsA(strArchive.c_str()) ? 1 : 0);
    std::fflush(stdout);

    if (!PathFileExistsA(strArchive.c_str())) {
        ReportEvent(static_cast<int>(ArchiveEngineEvent::ArchiveUnavailable));
        strError = "File path not exists : " + strArchive;
        return false;
    }

    LogPrintf("begin run Unzip!");
    const bool bExtracted = RunExtract(szOutFolder, strArchive.c_str(), szPassword);
    LogPrintf("end run Unzip!");
    if (!bExtracted) {
        DeleteTree(strArchiveFolder.c_str(), 0);
        // A stop is not an unavailable archive: the engine has reported its
        // break, and nothing else is reported.
        if (m_bStopped) {
            strError = kStoppedError;
            return false;
        }
        ReportEvent(static_cast<int>(ArchiveEngineEvent::ArchiveUnavailable));
        strError = "Read 7z file error";
        return false;
    }
    if (bRemoveTempFiles)
        DeleteTree(szTempFolder, 0);
    LogPrintf("end remove temp dir!");
    return true;
}

bool C7ZDriver::ExtractFile(const char* szArchivePath, const char* szOutFolder, const char* szPassword,
                            std::string& strError)
{
    if (!szOutFolder)
        return false;
    if (!szArchivePath || !PathFileExistsA(szArchivePath)) {
        ReportEvent(static_cast<int>(ArchiveEngineEvent::ArchiveUnavailable));
        strError = std::string("File path not exists : ") + (szArchivePath ? szArchivePath : "");
        return false;
    }
    if (!RunExtract(szOutFolder, szArchivePath, szPassword)) {
        if (m_bStopped) {
            strError = kStoppedError;
            return false;
        }
        ReportEvent(static_cast<int>(ArchiveEngineEvent::ArchiveUnavailable));
        strError = "Read 7z file error";
        return false;
    }
    return true;
}

C7ZDriver::WriteOutcome C7ZDriver::WriteArchive(const char* szPath, const void* pData, size_t nSize)
{
    FILE* pFile = std::fopen(szPath, "wb");
    if (!pFile)
        return WriteOutcome::Failed;
    const unsigned char* pBytes = static_cast<const unsigned char*>(pData);
    size_t nWritten = 0;
    bool bWritten = true;
    bool bStopped = false;
    // The front end is asked before every step, the first one too: a stop
    // that came while the payload was read is honoured before any write.
    while (bWritten) {
        if (ReportCopy(nSize ? static_cast<int>(static_cast<unsigned long long>(nWritten) * 100 / nSize) : 0) ==
            E_ABORT) {
            bStopped = true;
            break;
        }
        if (nWritten == nSize)
            break;
        const size_t nStep = nSize - nWritten < kArchiveWriteStep ? nSize - nWritten : kArchiveWriteStep;
        // A short write (a full disk) must not pass for a whole archive.
        bWritten = std::fwrite(pBytes + nWritten, nStep, 1, pFile) == 1;
        nWritten += nStep;
    }
    const bool bClosed = std::fclose(pFile) == 0;
    if (bStopped)
        return WriteOutcome::Stopped;
    return bWritten && bClosed ? WriteOutcome::Written : WriteOutcome::Failed;
}

bool C7ZDriver::WriteBufferToFile(const char* szPath, const void* pData, size_t nSize)
{
    FILE* pFile = std::fopen(szPath, "wb");
    if (!pFile)
        return false;
    // A short write (a full disk) must not pass for a whole archive.
    const bool bWritten = nSize == 0 || std::fwrite(pData, nSize, 1, pFile) == 1;
    const bool bClosed = std::fclose(pFile) == 0;
    return bWritten && bClosed;
}

void C7ZDriver::ToForwardSlashes(char* szPath)
{
    for (char* p = szPath; p && *p; ++p) {
        if (*p == '\\')
            *p = '/';
    }
}

bool C7ZDriver::MakeTempFolder(char* szOut)
{
    szOut[0] = '\0';
    // The narrow form must name the folder itself: a character outside the
    // ANSI code page would be replaced, or mapped onto a look-alike, and the
    // path would lead to another folder.
    const std::wstring strTempW = GetTempFolder();
    std::string strTemp = WideToAnsi(strTempW);
    if (strTempW.empty() || !IsAnsiExact(strTempW)) {
        LogPrintf("Temporary folder unusable for the archive: none, too long, or outside the ANSI code page.\n");
        return false;
    }
    ToForwardSlashes(&strTemp[0]);
    for (;;) {
        const int nLength = std::snprintf(szOut, MAX_PATH, "%s%lx/", strTemp.c_str(), GetTickCount());
        if (nLength < 0 || nLength >= MAX_PATH) {
            szOut[0] = '\0';
            return false;
        }
        // Two extractions within one tick must not share a folder.
        if (!IsFolder(szOut))
            break;
        Sleep(0);
    }
    return MakeFolderChain(szOut);
}

bool C7ZDriver::IsFolder(const char* szPath)
{
    if (!szPath)
        return false;
    const size_t nLength = std::strlen(szPath);
    if (nLength < 2 || nLength > MAX_PATH)
        return false;
    std::string strPath(szPath);
    if (nLength == 2) {
        if (strPath[1] != ':')
            return false;
        strPath += '/';
    } else {
        strPath = WithoutTrailingSeparatorsA(strPath);
    }
    const DWORD dwAttributes = GetFileAttributesA(strPath.c_str());
    return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool C7ZDriver::MakeFolderChain(const char* szPath)
{
    if (!szPath || std::strlen(szPath) > MAX_PATH)
        return false;
    const std::string strPath(szPath);
    bool bResult = true;
    size_t nStart = 0;
    for (;;) {
        // Each step takes the next "/" of the rest, or the next backslash
        // when the rest holds no "/".
        size_t nSep = strPath.find('/', nStart);
        if (nSep == std::string::npos)
            nSep = strPath.find('\\', nStart);
        if (nSep == std::string::npos)
            break;
        if (nSep > nStart)
            bResult = CreateFolder(strPath.substr(0, nSep).c_str());
        nStart = nSep + 1;
    }
    return bResult;
}

bool C7ZDriver::CreateFolder(const char* szPath)
{
    return CreateDirectoryA(szPath, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool C7ZDriver::DeleteTree(const char* szFolder, int nMode)
{
    if (!szFolder)
        return false;
    const std::string strFolder(szFolder);
    const std::string strPattern = strFolder + "*.*";
    if (strPattern.size() >= MAX_PATH)
        return false;
    WIN32_FIND_DATAA data;
    HANDLE hFind = FindFirstFileA(strPattern.c_str(), &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return false;
    bool bResult = true;
    do {
        if (std::strcmp(data.cFileName, ".") == 0 || std::strcmp(data.cFileName, "..") == 0)
            continue;
        const std::string strPath = strFolder + data.cFileName;
        if (strPath.size() + 1 >= MAX_PATH) {
            bResult = false;
            continue;
        }
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                // A junction or link: remove it, never what it points to.
                if (nMode != 1)
                    bResult = RemoveDirectoryA(strPath.c_str()) != FALSE;
            } else {
                bResult = DeleteTree((strPath + "/").c_str(), nMode);
            }
        } else if (nMode == 0 || nMode == 1) {
            SetFileAttributesA(strPath.c_str(), FILE_ATTRIBUTE_NORMAL);
            bResult = DeleteFileA(strPath.c_str()) != FALSE;
        }
    } while (FindNextFileA(hFind, &data));
    FindClose(hFind);
    if (nMode == 0 || nMode == 2)
        RemoveDirectoryA(strFolder.c_str());
    return bResult;
}

bool RunCompressSelfTest(I7zFileInfoCallback* pFrontEnd)
{
    C7ZDriver driver;
    driver.SetTarget(pFrontEnd);
    return driver.RunCompress("D:/setup_selftest/input", "D:/setup_selftest/output.7z", nullptr);
}
