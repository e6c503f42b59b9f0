#pragma once
// Packs existing files into a zip archive under given names.

#include "package/ZipWriter.h"

class JZip {
public:
    JZip() = default;
    // Closes an archive still open.
    ~JZip();

    JZip(const JZip&) = delete;
    JZip& operator=(const JZip&) = delete;

    // Closes an open archive first; true when the new one could be created.
    virtual bool Create(const wchar_t* szArchivePath, const char* szPassword);
    // False when no archive is open, the source file does not exist or its
    // entry could not be added; a source that cannot be opened (one held
    // open without read sharing) leaves the archive as it was.
    virtual bool AddFile(const wchar_t* szSourcePath, const wchar_t* szNameInArchive);
    // Kept for its slot; does nothing.
    virtual bool Reserved(void* pUnused);
    // Writes the central directory and closes the file; always true
    // (GetLastResult tells whether the directory was written).
    virtual bool Close();

    // Writes the archive into an open file from its current position; the
    // handle stays the caller's. Closes an open archive first.
    bool CreateOnHandle(HANDLE hArchive, const char* szPassword);
    // Adds the rest of an open file (from its current position) under the
    // name; the handle stays the caller's. False as AddFile.
    bool AddOpenFile(HANDLE hSource, const wchar_t* szNameInArchive);
    // The writer's result of the last call (ZipOk after a success).
    ZipResult GetLastResult() const { return m_nLastResult; }

private:
    ZipHandle m_hZip = nullptr;
    ZipResult m_nLastResult = ZipOk;
};
