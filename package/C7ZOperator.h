#pragma once
// The front end of the archive engine for the package step: extraction of a
// 7z archive held in memory or in a file (and compression of a folder, which
// no flow asks for), with the engine's reports turned into UnpackCallback
// reports.

#include <windows.h>

#include <string>

#include "package/UnpackCallback.h"

class IPackageReplaced;
class IPackageWrites;

// How the driver passes the engine's reports to its front end.
class I7zFileInfoCallback {
public:
    virtual ~I7zFileInfoCallback() = default;
    // E_ABORT stops the engine; S_OK lets it go on.
    virtual int OnProgress(int nLow, int nHigh) = 0;
    virtual int OnError(int nCode) = 0;
    // Before each step of writing the temporary archive (percent written so
    // far): E_ABORT stops before the engine runs.
    virtual int OnCopyProgress(int /*nPercent*/) { return S_OK; }
};

class C7ZOperator : public I7zFileInfoCallback {
public:
    ~C7ZOperator() override = default;

    void SetCallback(const UnpackCallback& callback);
    // Told every file and folder that an extraction writes; null: nobody.
    void SetWrites(IPackageWrites* pWrites) { m_pWrites = pWrites; }
    // Takes each existing file an extraction replaces out of the way; null:
    // the engine deletes them.
    void SetReplaced(IPackageReplaced* pReplaced) { m_pReplaced = pReplaced; }

    // Narrow paths are in the ANSI code page. The error text is filled only
    // on failure. A run that the engine reports as failed is a failure.
    bool ExtractFromBuffer(const void* pBuffer, int nSize, const char* szOutFolder, const char* szPassword,
                           std::string& strError, bool bRemoveTempFiles);
    bool ExtractFromFile(const char* szArchivePath, const char* szOutFolder, const char* szPassword,
                         std::string& strError);
    bool Compress(const char* szFolder, const char* szArchivePath, const char* szPassword);

    // Progress is handed on as a percentage that never falls and never
    // passes 100.  A callback that answers UnpackAbort stops the engine.
    int OnProgress(int nLow, int nHigh) override;
    int OnError(int nCode) override;
    int OnCopyProgress(int nPercent) override;

    // The callback answered UnpackAbort: a failed run since was a stop, not
    // a broken archive.
    bool WasStopped() const { return m_bStopped; }
    // The last extraction's first failed item (its path and the system's
    // error number, or its damaged data); empty when no item failed.
    const std::string& GetFailedItems() const { return m_strFailedItems; }

private:
    int Forward(int nKind, unsigned int nValue);

    bool m_bStopped = false;
    int m_nLastEvent = 0;
    UnpackCallback m_callback;
    IPackageWrites* m_pWrites = nullptr;
    IPackageReplaced* m_pReplaced = nullptr;
    int m_nLastProgress = 0;
    std::string m_strFailedItems;
};
