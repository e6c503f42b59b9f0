#include "foundation/LinkFreeFolder.h"

#include <windows.h>
#include <winternl.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <atomic>
#include <cstddef>
#include <cstring>

#include "foundation/FewAtATime.h"
#include "foundation/FileWorkProgress.h"
#include "foundation/FinalPath.h"
#include "foundation/PathUtil.h"
#include "foundation/StringUtil.h"
#include "foundation/libhelmkit/HelmScopedHandle.h"

namespace {

constexpr NTSTATUS kStatusObjectNameNotFound = static_cast<NTSTATUS>(0xC0000034L);
constexpr NTSTATUS kStatusObjectNameCollision = static_cast<NTSTATUS>(0xC0000035L);
constexpr NTSTATUS kStatusAccessDenied = static_cast<NTSTATUS>(0xC0000022L);
constexpr NTSTATUS kStatusNotADirectory = static_cast<NTSTATUS>(0xC0000103L);

// What a folder of the chain is opened with: enough to open its children
// from it, to read its attributes and to ask its final path.
constexpr DWORD kFolderAccess = FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A pinned folder can be neither renamed nor deleted while it is open.
constexpr DWORD kSharePinned = FILE_SHARE_READ | FILE_SHARE_WRITE;

// One name of a folder: no separators, no stream, not "." or "..".
bool IsPlainName(const std::wstring& strName)
{
    return !strName.empty() && strName != L"." && strName != L".." &&
           strName.find_first_of(L"\\/:") == std::wstring::npos;
}

// Opens or creates strName in the folder hParent, never following a link
// in the last step (Windows honours FILE_OPEN_REPARSE_POINT; Wine does not,
// which the final-path check makes up for).
NTSTATUS OpenChild(HANDLE hParent, const std::wstring& strName, DWORD dwAccess, DWORD dwShare, ULONG nDisposition,
                   ULONG nKind, PSECURITY_DESCRIPTOR pSecurity, HANDLE& hChild)
{
    UNICODE_STRING name;
    name.Buffer = const_cast<PWSTR>(strName.c_str());
    name.Length = static_cast<USHORT>(strName.size() * sizeof(wchar_t));
    name.MaximumLength = name.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE, hParent, pSecurity);
    IO_STATUS_BLOCK status = {};
    HANDLE hOpened = nullptr;
    const NTSTATUS nStatus =
        NtCreateFile(&hOpened, dwAccess | SYNCHRONIZE | FILE_READ_ATTRIBUTES, &attributes, &status, nullptr,
                     FILE_ATTRIBUTE_NORMAL, dwShare, nDisposition,
                     nKind | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    hChild = NT_SUCCESS(nStatus) ? hOpened : INVALID_HANDLE_VALUE;
    return nStatus;
}

// Opens strName, creating it exclusively when there is none and bCreate:
// an exclusive create fails on any name that exists, a link included.
NTSTATUS OpenOrCreateChild(HANDLE hParent, const std::wstring& strName, DWORD dwAccess, DWORD dwShare, ULONG nKind,
                           bool bCreate, HANDLE& hChild)
{
    NTSTATUS nStatus = OpenChild(hParent, strName, dwAccess, dwShare, FILE_OPEN, nKind, nullptr, hChild);
    if (nStatus != kStatusObjectNameNotFound || !bCreate)
        return nStatus;
    nStatus = OpenChild(hParent, strName, dwAccess, dwShare, FILE_CREATE, nKind, nullptr, hChild);
    // Another process made it meanwhile: open what is there (and check it).
    if (nStatus == kStatusObjectNameCollision)
        nStatus = OpenChild(hParent, strName, dwAccess, dwShare, FILE_OPEN, nKind, nullptr, hChild);
    return nStatus;
}

std::wstring JoinFinal(const std::wstring& strFolder, const std::wstring& strName)
{
    if (!strFolder.empty() && strFolder.back() == L'\\')
        return strFolder + strName;
    return strFolder + L"\\" + strName;
}

// The handle is the link itself (opened without following it).
bool IsLinkHandle(HANDLE hFile)
{
    FILE_ATTRIBUTE_TAG_INFO tag = {};
    if (!GetFileInformationByHandleEx(hFile, FileAttributeTagInfo, &tag, sizeof(tag)))
        return false;
    return (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsLinkReparseTag(tag.ReparseTag);
}

bool SetDeleteDisposition(HANDLE hFile)
{
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle(hFile, FileDispositionInfo, &disposition, sizeof(disposition)) != FALSE;
}

} // namespace

// The system refuses to delete a read-only file: its attribute goes first,
// on the handle that then deletes it.
bool DeleteWhenClosed(HANDLE hFile)
{
    if (SetDeleteDisposition(hFile))
        return true;
    const DWORD dwError = ::GetLastError();
    FILE_BASIC_INFO basic = {};
    if (dwError != ERROR_ACCESS_DENIED || !GetFileInformationByHandleEx(hFile, FileBasicInfo, &basic, sizeof(basic)) ||
        !(basic.FileAttributes & FILE_ATTRIBUTE_READONLY)) {
        SetLastError(dwError);
        return false;
    }
    basic.FileAttributes &= ~FILE_ATTRIBUTE_READONLY;
    if (basic.FileAttributes == 0)
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(hFile, FileBasicInfo, &basic, sizeof(basic))) {
        SetLastError(dwError);
        return false;
    }
    return SetDeleteDisposition(hFile);
}

bool IsChildOf(HANDLE hChild, const std::wstring& strFolderFinal, const std::wstring& strName)
{
    return !IsLinkHandle(hChild) && EqualsNoCase(GetFinalPathOfHandle(hChild), JoinFinal(strFolderFinal, strName));
}

namespace {

// Opens a child (a file or a folder, by nKind) of the folder for deletion
// without following a link and deletes it when it is what its name says
// (with pIdentity: when it is that very file or folder). ERROR_SUCCESS,
// ERROR_REPARSE_TAG_MISMATCH for a link, ERROR_FILE_INVALID for another
// object at the name, or why it stays.
DWORD DeleteChildOf(HANDLE hFolder, const std::wstring& strFolderFinal, const std::wstring& strName, ULONG nKind,
                    const FileIdentity* pIdentity)
{
    HANDLE hOpened = INVALID_HANDLE_VALUE;
    // Leave to clear a read-only attribute when there is one, else only to
    // delete.
    NTSTATUS nStatus =
        OpenChild(hFolder, strName, DELETE | FILE_WRITE_ATTRIBUTES, kShareAll, FILE_OPEN, nKind, nullptr, hOpened);
    if (nStatus == kStatusAccessDenied)
        nStatus = OpenChild(hFolder, strName, DELETE, kShareAll, FILE_OPEN, nKind, nullptr, hOpened);
    if (!NT_SUCCESS(nStatus))
        return RtlNtStatusToDosError(nStatus);
    libhelmkit::ScopedHandle child(hOpened);
    if (!IsChildOf(child.Get(), strFolderFinal, strName))
        return ERROR_REPARSE_TAG_MISMATCH;
    FileIdentity identity;
    if (pIdentity && !(GetHandleIdentity(child.Get(), identity) && identity == *pIdentity))
        return ERROR_FILE_INVALID;
    return DeleteWhenClosed(child.Get()) ? ERROR_SUCCESS : ::GetLastError();
}

// Removes a link of the folder as itself. Only a link that the system opens
// as one goes; one it follows (as Wine follows its Unix links) leads to
// something else, which is not touched, and stays.
bool RemoveLinkOf(HANDLE hFolder, const std::wstring& strFolderFinal, const std::wstring& strName)
{
    HANDLE hOpened = INVALID_HANDLE_VALUE;
    if (!NT_SUCCESS(OpenChild(hFolder, strName, DELETE, kShareAll, FILE_OPEN, 0, nullptr, hOpened)))
        return false;
    libhelmkit::ScopedHandle link(hOpened);
    return IsLinkHandle(link.Get()) &&
           EqualsNoCase(GetFinalPathOfHandle(link.Get()), JoinFinal(strFolderFinal, strName)) &&
           DeleteWhenClosed(link.Get());
}

// A name in a folder, and whether the listing showed a plain file there
// (neither a folder nor a reparse point of any kind).
struct ListedEntry {
    std::wstring strName;
    bool bPlainFile = false;
};

// The entries of a folder, read through a second handle of it: the first
// need not be one that may list.
bool ListFolderEntries(HANDLE hFolder, std::vector<ListedEntry>& vecEntries)
{
    libhelmkit::ScopedHandle list(
        ReOpenFile(hFolder, FILE_LIST_DIRECTORY | SYNCHRONIZE, kShareAll, FILE_FLAG_BACKUP_SEMANTICS));
    if (!list.IsValid())
        return false;
    std::vector<LONGLONG> buffer(8 * 1024);  // 64 KiB, aligned for the records
    const DWORD nBytes = static_cast<DWORD>(buffer.size() * sizeof(LONGLONG));
    FILE_INFO_BY_HANDLE_CLASS eClass = FileIdBothDirectoryRestartInfo;
    while (GetFileInformationByHandleEx(list.Get(), eClass, buffer.data(), nBytes)) {
        eClass = FileIdBothDirectoryInfo;
        const BYTE* pRecord = reinterpret_cast<const BYTE*>(buffer.data());
        for (;;) {
            const auto* pInfo = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(pRecord);
            ListedEntry entry;
            entry.strName.assign(pInfo->FileName, pInfo->FileNameLength / sizeof(wchar_t));
            entry.bPlainFile = (pInfo->FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
            if (entry.strName != L"." && entry.strName != L"..")
                vecEntries.push_back(std::move(entry));
            if (pInfo->NextEntryOffset == 0)
                break;
            pRecord += pInfo->NextEntryOffset;
        }
    }
    return ::GetLastError() == ERROR_NO_MORE_FILES;
}

bool ListFolderNames(HANDLE hFolder, std::vector<std::wstring>& vecNames)
{
    std::vector<ListedEntry> vecEntries;
    const bool bListed = ListFolderEntries(hFolder, vecEntries);
    for (ListedEntry& entry : vecEntries)
        vecNames.push_back(std::move(entry.strName));
    return bListed;
}

// The way with a name the listing showed as a plain file, or that holds a
// file the caller put there: opened as a file and as itself, and deleted
// when its final path is its name in the folder.  Whatever the name holds
// by the time it is opened, nothing else goes: a folder put there is not
// opened, a link the system opens as itself is removed as itself (as the
// walk removes links), and one it follows (a Unix link under Wine) ends
// somewhere else.  false leaves the name to a full look.
bool DeleteFileAsNamedOf(HANDLE hFolder, const std::wstring& strFolderFinal, const std::wstring& strName)
{
    HANDLE hOpened = INVALID_HANDLE_VALUE;
    if (!NT_SUCCESS(OpenChild(hFolder, strName, DELETE | FILE_WRITE_ATTRIBUTES, kShareAll, FILE_OPEN,
                              FILE_NON_DIRECTORY_FILE, nullptr, hOpened)))
        return false;
    libhelmkit::ScopedHandle file(hOpened);
    return EqualsNoCase(GetFinalPathOfHandle(file.Get()), JoinFinal(strFolderFinal, strName)) &&
           DeleteWhenClosed(file.Get());
}

// DeleteTree's walk below the folder hFolder (final path strFolderFinal);
// strShown is the entry's name as the caller knows it.
bool DeleteEntryOf(HANDLE hFolder, const std::wstring& strFolderFinal, const std::wstring& strName,
                   const std::wstring& strShown, std::vector<std::wstring>& vecLeft)
{
    HANDLE hOpened = INVALID_HANDLE_VALUE;
    const NTSTATUS nStatus =
        OpenChild(hFolder, strName, kFolderAccess, kSharePinned, FILE_OPEN, FILE_DIRECTORY_FILE, nullptr, hOpened);
    if (nStatus == kStatusObjectNameNotFound)
        return true;
    if (nStatus == kStatusNotADirectory) {
        const DWORD dwError = DeleteChildOf(hFolder, strFolderFinal, strName, FILE_NON_DIRECTORY_FILE, nullptr);
        if (dwError == ERROR_SUCCESS ||
            (dwError == ERROR_REPARSE_TAG_MISMATCH && RemoveLinkOf(hFolder, strFolderFinal, strName)))
            return true;
        vecLeft.push_back(strShown);
        return false;
    }
    libhelmkit::ScopedHandle child(NT_SUCCESS(nStatus) ? hOpened : INVALID_HANDLE_VALUE);
    if (!child.IsValid() || !IsChildOf(child.Get(), strFolderFinal, strName)) {
        child.Close();
        if (RemoveLinkOf(hFolder, strFolderFinal, strName))
            return true;
        vecLeft.push_back(strShown);
        return false;
    }
    // Held without delete sharing while it is emptied: nobody can move it
    // and put something else at its name meanwhile.
    const std::wstring strChildFinal = JoinFinal(strFolderFinal, strName);
    std::vector<ListedEntry> vecEntries;
    bool bAllGone = ListFolderEntries(child.Get(), vecEntries);
    for (const ListedEntry& entry : vecEntries) {
        if (entry.bPlainFile && DeleteFileAsNamedOf(child.Get(), strChildFinal, entry.strName))
            continue;
        const std::wstring strChildShown = strShown + L"\\" + entry.strName;
        bAllGone = DeleteEntryOf(child.Get(), strChildFinal, entry.strName, strChildShown, vecLeft) && bAllGone;
    }
    // Our own hold would keep the folder from going.
    child.Close();
    if (bAllGone && DeleteChildOf(hFolder, strFolderFinal, strName, FILE_DIRECTORY_FILE, nullptr) == ERROR_SUCCESS)
        return true;
    vecLeft.push_back(strShown);
    return false;
}

} // namespace

bool IsLinkReparseTag(DWORD dwTag)
{
    return dwTag == IO_REPARSE_TAG_MOUNT_POINT || dwTag == IO_REPARSE_TAG_SYMLINK;
}

bool LinkFreeFolder::Fail(DWORD dwError, bool bLink)
{
    Close();
    m_dwError = dwError;
    m_bWasLink = bLink;
    return false;
}

bool LinkFreeFolder::IsChildAsNamed(HANDLE hChild, const std::wstring& strName)
{
    return IsChildOf(hChild, m_strFinalPath, strName);
}

bool LinkFreeFolder::EnterChild(LONG nStatus, HANDLE hChild, const std::wstring& strName)
{
    if (!NT_SUCCESS(nStatus))
        return Fail(RtlNtStatusToDosError(nStatus));
    if (!IsChildAsNamed(hChild, strName)) {
        CloseHandle(hChild);
        return Fail(ERROR_REPARSE_TAG_MISMATCH, true);
    }
    Descend(hChild, strName);
    return true;
}

void LinkFreeFolder::Descend(HANDLE hChild, const std::wstring& strName)
{
    if (m_bPin)
        m_vecPinned.push_back(m_hFolder);
    else
        CloseHandle(m_hFolder);
    m_hFolder = hChild;
    m_strPath = JoinFinal(m_strPath, strName);
    m_strFinalPath = JoinFinal(m_strFinalPath, strName);
}

bool LinkFreeFolder::Open(const std::wstring& strBase, const std::wstring& strBelow, bool bCreate, bool bPin,
                          const FileIdentity* pBaseIdentity)
{
    const FileWorkStep step;
    Close();
    m_bWasLink = false;
    m_dwError = ERROR_SUCCESS;
    m_bPin = bPin;
    if (strBase.empty() || PathIsRelativeW(strBase.c_str()))
        return Fail(ERROR_BAD_PATHNAME);
    m_hFolder = CreateFileW(strBase.c_str(), kFolderAccess, bPin ? kSharePinned : kShareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (m_hFolder == INVALID_HANDLE_VALUE)
        return Fail(::GetLastError());
    FILE_STANDARD_INFO info = {};
    if (!GetFileInformationByHandleEx(m_hFolder, FileStandardInfo, &info, sizeof(info)) || !info.Directory)
        return Fail(ERROR_DIRECTORY);
    // Compared on the handle that the names below are opened from: a check
    // by the path, followed by another open, could meet two folders.
    FileIdentity baseIdentity;
    if (pBaseIdentity && !(GetIdentity(baseIdentity) && baseIdentity == *pBaseIdentity))
        return Fail(ERROR_FILE_INVALID);
    m_strPath = WithoutTrailingSeparatorsKeepingRoot(strBase);
    m_strFinalPath = GetFinalPathOfHandle(m_hFolder);
    if (m_strFinalPath.empty())
        return Fail(::GetLastError());

    size_t nStart = 0;
    while (nStart <= strBelow.size()) {
        size_t nEnd = strBelow.find(L'\\', nStart);
        if (nEnd == std::wstring::npos)
            nEnd = strBelow.size();
        const std::wstring strName = strBelow.substr(nStart, nEnd - nStart);
        nStart = nEnd + 1;
        if (strName.empty())
            continue;
        if (!IsPlainName(strName))
            return Fail(ERROR_BAD_PATHNAME);
        HANDLE hChild = INVALID_HANDLE_VALUE;
        const NTSTATUS nStatus = OpenOrCreateChild(m_hFolder, strName, kFolderAccess, bPin ? kSharePinned : kShareAll,
                                                   FILE_DIRECTORY_FILE, bCreate, hChild);
        if (!EnterChild(nStatus, hChild, strName))
            return false;
    }
    return true;
}

bool LinkFreeFolder::CreateNewFolder(const std::wstring& strName, PSECURITY_DESCRIPTOR pSecurity)
{
    if (!IsOpen())
        return Fail(ERROR_INVALID_HANDLE);
    if (!IsPlainName(strName))
        return Fail(ERROR_BAD_PATHNAME);
    HANDLE hChild = INVALID_HANDLE_VALUE;
    const NTSTATUS nStatus = OpenChild(m_hFolder, strName, kFolderAccess, m_bPin ? kSharePinned : kShareAll,
                                       FILE_CREATE, FILE_DIRECTORY_FILE, pSecurity, hChild);
    return EnterChild(nStatus, hChild, strName);
}

void LinkFreeFolder::Close()
{
    if (m_hFolder != INVALID_HANDLE_VALUE)
        CloseHandle(m_hFolder);
    m_hFolder = INVALID_HANDLE_VALUE;
    for (HANDLE hPinned : m_vecPinned)
        CloseHandle(hPinned);
    m_vecPinned.clear();
}

HANDLE LinkFreeFolder::OpenFile(const std::wstring& strName, DWORD dwAccess, DWORD dwShare, LinkFreeCreate eCreate)
{
    const FileWorkStep step;
    if (!IsOpen()) {
        m_dwError = ERROR_INVALID_HANDLE;
        SetLastError(m_dwError);
        return INVALID_HANDLE_VALUE;
    }
    m_bWasLink = false;
    m_dwError = ERROR_BAD_PATHNAME;
    HANDLE hFile = INVALID_HANDLE_VALUE;
    if (IsPlainName(strName)) {
        const NTSTATUS nStatus =
            eCreate == LinkFreeCreate::CreateNew
                ? OpenChild(m_hFolder, strName, dwAccess, dwShare, FILE_CREATE, FILE_NON_DIRECTORY_FILE, nullptr, hFile)
                : OpenOrCreateChild(m_hFolder, strName, dwAccess, dwShare, FILE_NON_DIRECTORY_FILE,
                                    eCreate == LinkFreeCreate::OpenOrCreate, hFile);
        m_dwError = NT_SUCCESS(nStatus) ? ERROR_SUCCESS : RtlNtStatusToDosError(nStatus);
    }
    if (hFile != INVALID_HANDLE_VALUE) {
        // (The standard information: GetFileInformationByHandle asks the
        // volume too, which takes Wine long.)
        FILE_STANDARD_INFO info = {};
        if (!IsChildAsNamed(hFile, strName)) {
            m_bWasLink = true;
            m_dwError = ERROR_REPARSE_TAG_MISMATCH;
        } else if (!GetFileInformationByHandleEx(hFile, FileStandardInfo, &info, sizeof(info)) ||
                   info.NumberOfLinks != 1) {
            m_dwError = ERROR_TOO_MANY_LINKS;
        }
        if (m_dwError != ERROR_SUCCESS) {
            CloseHandle(hFile);
            hFile = INVALID_HANDLE_VALUE;
        }
    }
    SetLastError(m_dwError);
    return hFile;
}

HANDLE LinkFreeFolder::OpenToMove(const std::wstring& strName, std::wstring& strHeldName)
{
    const FileWorkStep step;
    m_bWasLink = false;
    HANDLE hEntry = INVALID_HANDLE_VALUE;
    if (!IsOpen() || !IsPlainName(strName)) {
        m_dwError = IsOpen() ? ERROR_BAD_PATHNAME : ERROR_INVALID_HANDLE;
    } else {
        const NTSTATUS nStatus = OpenChild(m_hFolder, strName, DELETE, kShareAll, FILE_OPEN, 0, nullptr, hEntry);
        m_dwError = NT_SUCCESS(nStatus) ? ERROR_SUCCESS : RtlNtStatusToDosError(nStatus);
    }
    if (hEntry != INVALID_HANDLE_VALUE) {
        // Its final path is this folder's and its name, but for case: the
        // last part is the name as held.  (A link opened as itself has its
        // own path; one that was followed has its target's.)
        const std::wstring strFinal = GetFinalPathOfHandle(hEntry);
        if (EqualsNoCase(strFinal, JoinFinal(m_strFinalPath, strName))) {
            strHeldName = strFinal.substr(strFinal.size() - strName.size());
        } else {
            CloseHandle(hEntry);
            hEntry = INVALID_HANDLE_VALUE;
            m_bWasLink = true;
            m_dwError = ERROR_REPARSE_TAG_MISMATCH;
        }
    }
    SetLastError(m_dwError);
    return hEntry;
}

bool LinkFreeFolder::DeleteFile(const std::wstring& strName, const FileIdentity* pIdentity)
{
    // A second name of the file goes away with this one only: deleting it
    // is harmless, unlike deleting through a link.
    return DeleteChild(strName, FILE_NON_DIRECTORY_FILE, pIdentity);
}

bool LinkFreeFolder::DeleteOwnFile(const std::wstring& strName)
{
    const FileWorkStep step;
    return IsOpen() && IsPlainName(strName) && DeleteFileAsNamedOf(m_hFolder, m_strFinalPath, strName);
}

bool LinkFreeFolder::RemoveEmptyFolder(const std::wstring& strName, const FileIdentity* pIdentity)
{
    // The system refuses to delete a folder that holds anything, as
    // RemoveDirectoryW does.
    return DeleteChild(strName, FILE_DIRECTORY_FILE, pIdentity);
}

bool LinkFreeFolder::MoveInto(HANDLE hFile, const std::wstring& strName)
{
    if (!IsOpen() || !IsPlainName(strName)) {
        m_dwError = IsOpen() ? ERROR_BAD_PATHNAME : ERROR_INVALID_HANDLE;
        return false;
    }
    // The new name relative to the folder's handle: no path of it is
    // resolved again.  (The Windows layer's FileRenameInfo would make a
    // full path of a relative name.)
    const ULONG nNameBytes = static_cast<ULONG>(strName.size() * sizeof(wchar_t));
    std::vector<BYTE> buffer(offsetof(FILE_RENAME_INFORMATION, FileName) + nNameBytes + sizeof(wchar_t));
    auto* pRename = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
    pRename->ReplaceIfExists = FALSE;
    pRename->RootDirectory = m_hFolder;
    pRename->FileNameLength = nNameBytes;
    memcpy(pRename->FileName, strName.data(), nNameBytes);
    IO_STATUS_BLOCK status = {};
    const NTSTATUS nStatus = NtSetInformationFile(hFile, &status, pRename, static_cast<ULONG>(buffer.size()),
                                                  FileRenameInformation);
    m_dwError = NT_SUCCESS(nStatus) ? ERROR_SUCCESS : RtlNtStatusToDosError(nStatus);
    return m_dwError == ERROR_SUCCESS;
}

bool LinkFreeFolder::GetIdentity(FileIdentity& identity) const
{
    return IsOpen() && GetHandleIdentity(m_hFolder, identity);
}

bool LinkFreeFolder::DeleteChild(const std::wstring& strName, ULONG nKind, const FileIdentity* pIdentity)
{
    const FileWorkStep step;
    if (!IsOpen() || !IsPlainName(strName)) {
        m_dwError = IsOpen() ? ERROR_BAD_PATHNAME : ERROR_INVALID_HANDLE;
        return false;
    }
    m_dwError = DeleteChildOf(m_hFolder, m_strFinalPath, strName, nKind, pIdentity);
    m_bWasLink = m_dwError == ERROR_REPARSE_TAG_MISMATCH;
    return m_dwError == ERROR_SUCCESS;
}

bool LinkFreeFolder::ListNames(std::vector<std::wstring>& vecNames)
{
    vecNames.clear();
    if (!IsOpen()) {
        m_dwError = ERROR_INVALID_HANDLE;
        return false;
    }
    const bool bListed = ListFolderNames(m_hFolder, vecNames);
    m_dwError = bListed ? ERROR_SUCCESS : ::GetLastError();
    return bListed;
}

bool LinkFreeFolder::DeleteTree(const std::wstring& strName, std::vector<std::wstring>& vecLeft)
{
    if (!IsOpen() || !IsPlainName(strName)) {
        m_dwError = IsOpen() ? ERROR_BAD_PATHNAME : ERROR_INVALID_HANDLE;
        return false;
    }
    const bool bGone = DeleteEntryOf(m_hFolder, m_strFinalPath, strName, strName, vecLeft);
    m_dwError = bGone ? ERROR_SUCCESS : ERROR_DIR_NOT_EMPTY;
    return bGone;
}

bool LinkFreeFolder::DeleteTrees(const std::vector<std::wstring>& vecNames, std::vector<std::wstring>& vecLeft)
{
    if (!IsOpen()) {
        m_dwError = ERROR_INVALID_HANDLE;
        return false;
    }
    // Each name's walk keeps what stays of it apart; nothing of this object
    // is written until they are done.
    std::vector<std::vector<std::wstring>> leftOf(vecNames.size());
    std::atomic<bool> bAllGone(true);
    ForEachAFewAtATime(vecNames.size(), [&](size_t i) {
        // A name that is no plain name of this folder stays, and is named.
        if (!IsPlainName(vecNames[i]))
            leftOf[i].push_back(vecNames[i]);
        else if (DeleteEntryOf(m_hFolder, m_strFinalPath, vecNames[i], vecNames[i], leftOf[i]))
            return;
        bAllGone = false;
    });
    for (std::vector<std::wstring>& left : leftOf)
        vecLeft.insert(vecLeft.end(), left.begin(), left.end());
    m_dwError = bAllGone ? ERROR_SUCCESS : ERROR_DIR_NOT_EMPTY;
    return bAllGone;
}

bool SplitBelowTrustedBase(const std::wstring& strPath, std::wstring& strBase, std::wstring& strBelow,
                           std::wstring& strName)
{
    const size_t nSlash = strPath.find_last_of(L'\\');
    if (strPath.empty() || PathIsRelativeW(strPath.c_str()) || nSlash == std::wstring::npos ||
        nSlash + 1 >= strPath.size())
        return false;
    strName = strPath.substr(nSlash + 1);
    const std::wstring strFolder = strPath.substr(0, nSlash);

    wchar_t szDocuments[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, szDocuments)) &&
        szDocuments[0] != L'\0' && !PathIsRelativeW(szDocuments)) {
        const std::wstring strDocuments = WithoutTrailingSeparatorsKeepingRoot(szDocuments);
        const size_t n = strDocuments.size();
        if (StartsWithNoCase(strFolder, strDocuments) &&
            (strFolder.size() == n || strFolder[n] == L'\\')) {
            strBase = strDocuments;
            strBelow = strFolder.size() > n ? strFolder.substr(n + 1) : std::wstring();
            return true;
        }
    }
    // Elsewhere every folder below the root is checked.
    return SplitAtRoot(strFolder, strBase, strBelow);
}

bool SplitAtRoot(const std::wstring& strFolder, std::wstring& strRoot, std::wstring& strBelow)
{
    const std::wstring strFolderSlash = strFolder + L"\\";
    const wchar_t* szRest = PathSkipRootW(strFolderSlash.c_str());
    if (!szRest)
        return false;
    size_t nRoot = static_cast<size_t>(szRest - strFolderSlash.c_str());
    // A volume mounted in a folder is a root of its own: the folder it is
    // mounted in is a mount point, which a walk from the drive's root
    // refuses as a link.
    wchar_t szVolume[MAX_PATH] = {};
    if (GetVolumePathNameW(strFolderSlash.c_str(), szVolume, MAX_PATH)) {
        const std::wstring strVolume = szVolume;
        if (strVolume.size() > nRoot && strVolume.back() == L'\\' && StartsWithNoCase(strFolderSlash, strVolume))
            nRoot = strVolume.size();
    }
    strRoot = strFolderSlash.substr(0, nRoot);
    strBelow = nRoot < strFolderSlash.size() ? strFolderSlash.substr(nRoot, strFolderSlash.size() - 1 - nRoot)
                                             : std::wstring();
    return true;
}
