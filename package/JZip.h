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
    // False when no archive is open or the source file does not exist. An
    // entry that fails otherwise (a source held open without read sharing)
    // is left out and the archive stays valid.
    virtual bool AddFile(const wchar_t* szSourcePath, const wchar_t* szNameInArchive);
    // Kept for its slot; does nothing.
    virtual bool Reserved(void* pUnused);
    // Writes the central directory and closes the file; always true.
    virtual bool Close();

private:
    ZipHandle m_hZip = nullptr;
};
