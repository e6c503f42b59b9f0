#pragma once
// Unzips items of a zip archive held in a file or in memory: by name to a
// given path, or all of them below a base folder by their (made safe) names.

#include <cstdint>
#include <string>
#include <vector>

#include "package/ZipReader.h"

// One line of JUnzip::ListItems.
struct JUnzipItem {
    int nIndex;
    int64_t nSize;
    std::wstring strName;
};

class JUnzip {
public:
    JUnzip() = default;
    // Closes an archive still open.
    ~JUnzip();

    JUnzip(const JUnzip&) = delete;
    JUnzip& operator=(const JUnzip&) = delete;

    // Each closes an archive already open first; true when the new one
    // could be opened.
    virtual bool OpenFromMemory(const void* pBlock, uint32_t nSize, const char* szPassword);
    virtual bool OpenFromFile(const wchar_t* szPath, const char* szPassword);
    // Finds the item by its stored name, ignoring letter case, and unzips it
    // to the path (a relative one below the base folder). While *pCancel is 1
    // the copy stops, and the call fails.
    virtual bool UnzipItemByName(const wchar_t* szName, const wchar_t* szDestination, int* pCancel);

    // Every item below the base folder by its name; true only when every
    // item the archive lists was unzipped.  An item that cannot be read or
    // written fails the call; the others are unzipped all the same.
    bool UnzipAll();
    bool ListItems(std::vector<JUnzipItem>& items);
    int CountItems();
    bool SetBaseDir(const wchar_t* szFolder);
    ZipHandle GetHandle() const { return m_hZip; }
    bool Close();

private:
    ZipHandle m_hZip = nullptr;
};
