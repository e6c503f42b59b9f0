#pragma once
// Runs the archive engine for one operation: builds its argument vector,
// hands itself in as the host context, and manages the temporary archive
// that extraction from memory needs (<temp>/<tick>/_7z/7ZFile.7z).

#include <windows.h>

#include <string>

#include "package/OutputFolderCheck.h"

// The event log's ReportEvent macro would rename the driver's operation;
// code that writes to the event log calls ReportEventW by name.
#undef ReportEvent

class I7zFileInfoCallback;
class IPackageReplaced;
class IPackageWrites;

class C7ZDriver {
public:
    static constexpr size_t kArgumentSize = 1024;

    void SetTarget(I7zFileInfoCallback* pTarget) { m_pTarget = pTarget; }
    // Told every file and folder that an extraction writes; null: nobody.
    void SetWrites(IPackageWrites* pWrites) { m_pWrites = pWrites; }
    // Takes each existing file an extraction replaces out of the way; null:
    // the engine deletes them.
    void SetReplaced(IPackageReplaced* pReplaced) { m_pReplaced = pReplaced; }
    // All three return the front end's answer: E_ABORT stops the engine (or
    // the temporary archive's write, before the engine runs).
    int ReportEvent(int nCode);
    int ReportProgress(int nLow, int nHigh);
    int ReportCopy(int nPercent);
    void ReportOutput(int nKind, const wchar_t* szPath, void* pFile, unsigned int nError);
    bool MoveReplacedAside(const wchar_t* szPath);
    // A file the engine has just created, before a byte of it is written,
    // or a folder it has just made, before anything is made in it: false,
    // with the last error set, when it is not at its name below the output
    // folder (a link was put on its way); it is then marked for deletion
    // through the engine's handle, and the run ends there.
    bool KeepCreatedItem(const wchar_t* szPath, HANDLE hItem);
    // A folder whose times the engine sets once everything is written:
    // false when it is not at its name below the output folder by then (a
    // link was put on its way), and its times are left as they are.
    bool IsFolderInside(const wchar_t* szPath, HANDLE hFolder);
    // The first item the engine reported as failed (its path and the
    // system's error number, or its damaged data) and how many more did;
    // empty when none did.
    std::string DescribeFailedItems() const;

    // The error text of an operation that the front end stopped.
    static constexpr const char* kStoppedError = "Stopped by the host";
    // The temporary archive is written in steps of this many bytes, the
    // front end asked before each.
    static constexpr size_t kArchiveWriteStep = 4 * 1024 * 1024;

    // Each runs the engine once; true when its exit code says the command
    // succeeded (0, or 1 for warnings only).
    bool RunExtract(const char* szOutFolder, const char* szArchivePath, const char* szPassword);
    bool RunCompress(const char* szFolder, const char* szArchivePath, const char* szPassword);

    bool ExtractBuffer(const void* pBuffer, int nSize, const char* szOutFolder, const char* szPassword,
                       std::string& strError, bool bRemoveTempFiles);
    bool ExtractFile(const char* szArchivePath, const char* szOutFolder, const char* szPassword,
                     std::string& strError);

    // Narrow-path helpers (ANSI code page).
    static bool WriteBufferToFile(const char* szPath, const void* pData, size_t nSize);
    static void ToForwardSlashes(char* szPath);
    // Fills the MAX_PATH buffer with <temp>/<tick>/ (a folder that did not
    // exist yet) and creates it.
    static bool MakeTempFolder(char* szOut);
    static bool IsFolder(const char* szPath);
    static bool MakeFolderChain(const char* szPath);
    static bool CreateFolder(const char* szPath);
    // Mode 0 deletes files and folders, 1 files only, 2 folders only. Links
    // are removed themselves and never followed.
    static bool DeleteTree(const char* szFolder, int nMode);

private:
    enum class WriteOutcome { Written, Failed, Stopped };
    WriteOutcome WriteArchive(const char* szPath, const void* pData, size_t nSize);
    int Answer(int nResult);
    void NoteFailedItem(int nKind, const wchar_t* szPath, unsigned int nError);

    I7zFileInfoCallback* m_pTarget = nullptr;
    IPackageWrites* m_pWrites = nullptr;
    IPackageReplaced* m_pReplaced = nullptr;
    OutputFolderCheck m_outputCheck;
    // The front end answered E_ABORT: a run that failed since was stopped,
    // and is logged and reported as a stop, not as an unavailable archive.
    bool m_bStopped = false;
    unsigned m_nFailedItems = 0;
    std::string m_strFailedItem;
};

// The host callbacks handed to the engine; the context is the driver.
int OnEngineEvent(void* pContext, int nCode);
int OnEngineProgress(void* pContext, unsigned int nLow, unsigned int nHigh);
void OnEngineOutput(void* pContext, int nKind, const wchar_t* szPath, void* pFile, unsigned int nError);
int OnEngineReplace(void* pContext, const wchar_t* szPath);
int OnEngineCreated(void* pContext, const wchar_t* szPath, void* pItem);
int OnEngineInside(void* pContext, const wchar_t* szPath, void* pFolder);

// A developer's check of the compressor on fixed folders of drive D:.
bool RunCompressSelfTest(I7zFileInfoCallback* pFrontEnd);
