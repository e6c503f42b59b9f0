#include "foundation/libhelmkit/HelmFolderTree.h"

#include <windows.h>

#include <exception>

#include "foundation/libhelmkit/HelmConvert.h"
#include "foundation/libhelmkit/HelmFolders.h"
#include "foundation/libhelmkit/HelmScopedHandle.h"

namespace libhelmkit {

namespace {

// Longest path the narrow walks form (260-byte buffers) and the wide delete
// forms (520-character buffers), terminator excluded.
constexpr size_t kMaxNarrowPath = 259;
constexpr size_t kMaxWidePath = 519;

// The Win32 calls of one character width, so that the narrow and the wide
// delete share one walk.
struct NarrowFs {
    using Text = std::string;
    using FindData = WIN32_FIND_DATAA;
    static constexpr size_t kMaxPath = kMaxNarrowPath;
    static Text Lit(const char* psz) { return psz; }
    static HANDLE FindFirst(const Text& s, FindData* d) { return FindFirstEntryA(s.c_str(), d); }
    static BOOL FindNext(HANDLE h, FindData* d) { return FindNextEntryA(h, d); }
    static BOOL SetNormal(const Text& s) { return SetFileAttributesA(s.c_str(), FILE_ATTRIBUTE_NORMAL); }
    static BOOL Delete(const Text& s) { return DeleteFileA(s.c_str()); }
    static BOOL RemoveFolder(const Text& s) { return RemoveDirectoryA(s.c_str()); }
};

struct WideFs {
    using Text = std::wstring;
    using FindData = WIN32_FIND_DATAW;
    static constexpr size_t kMaxPath = kMaxWidePath;
    static Text Lit(const char* psz) { return Text(psz, psz + std::char_traits<char>::length(psz)); }
    static HANDLE FindFirst(const Text& s, FindData* d) { return FindFirstFileW(s.c_str(), d); }
    static BOOL FindNext(HANDLE h, FindData* d) { return FindNextFileW(h, d); }
    static BOOL SetNormal(const Text& s) { return SetFileAttributesW(s.c_str(), FILE_ATTRIBUTE_NORMAL); }
    static BOOL Delete(const Text& s) { return DeleteFileW(s.c_str()); }
    static BOOL RemoveFolder(const Text& s) { return RemoveDirectoryW(s.c_str()); }
};

template <class Fs>
bool IsDotEntry(const typename Fs::FindData& data)
{
    return data.cFileName == Fs::Lit(".") || data.cFileName == Fs::Lit("..");
}

bool IsFolderEntry(DWORD dwAttributes)
{
    return (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

template <class Fs>
bool IsFolderLink(const typename Fs::FindData& data)
{
    return IsFolderEntry(data.dwFileAttributes) && IsLinkEntry(data.dwFileAttributes, data.dwReserved0);
}

bool IsKnownMode(int nMode)
{
    return nMode == DeleteTreeAll || nMode == DeleteTreeFilesOnly || nMode == DeleteTreeFoldersOnly;
}

template <class Fs>
bool RemoveTreeFolder(const typename Fs::Text& strFolder, int nMode)
{
    if (Fs::RemoveFolder(strFolder))
        return true;
    // Keeping a folder that still holds a file is what this mode is for.
    return nMode == DeleteTreeFoldersOnly && GetLastError() == ERROR_DIR_NOT_EMPTY;
}

template <class Fs>
int DeleteTreeWalk(const typename Fs::Text& strFolder, int nMode)
{
    using Text = typename Fs::Text;
    if (strFolder.empty() || strFolder.size() + 3 > Fs::kMaxPath)
        return 0;
    typename Fs::FindData data;
    int nResult = 1;
    {
        ScopedFindHandle find(Fs::FindFirst(strFolder + Fs::Lit("*.*"), &data));
        if (!find.IsValid())
            return 0;
        do
        {
            if (IsDotEntry<Fs>(data))
                continue;
            const Text strEntry = strFolder + data.cFileName;
            if (strEntry.size() + 1 > Fs::kMaxPath)
            {
                nResult = 0;
                continue;
            }
            if (IsFolderLink<Fs>(data))
            {
                // Removing a link removes the link alone, never what it
                // points to.
                if (nMode != DeleteTreeFilesOnly && !Fs::RemoveFolder(strEntry))
                    nResult = 0;
            }
            else if (IsFolderEntry(data.dwFileAttributes))
            {
                if (!DeleteTreeWalk<Fs>(strEntry + Fs::Lit("/"), nMode))
                    nResult = 0;
            }
            else if (nMode != DeleteTreeFoldersOnly)
            {
                Fs::SetNormal(strEntry);
                if (!Fs::Delete(strEntry))
                    nResult = 0;
            }
        } while (Fs::FindNext(find.Get(), &data));
    }
    if (nMode != DeleteTreeFilesOnly && !RemoveTreeFolder<Fs>(strFolder, nMode))
        nResult = 0;
    return nResult;
}

// A fault while walking (out of memory) ends the walk as a failure; the
// enumerations close as the stack unwinds.
template <class Fs>
int DeleteTree(const typename Fs::Text& strFolder, int nMode)
{
    // A mode of no known meaning deletes nothing.
    if (!IsKnownMode(nMode))
        return 0;
    try
    {
        return DeleteTreeWalk<Fs>(strFolder, nMode);
    }
    catch (const std::exception&)
    {
        return 0;
    }
}

int CopyFileStep(const std::string& strSource, const std::string& strTarget)
{
    if (strSource.size() > kMaxNarrowPath || strTarget.size() > kMaxNarrowPath)
        return 0;
    return CopyFileA(strSource.c_str(), strTarget.c_str(), FALSE) ? 1 : 0;
}

int CopyFolderWalk(const std::string& strSource, const std::string& strTarget, bool bFilesOnly)
{
    if (strSource.size() + 3 > kMaxNarrowPath)
        return 0;
    WIN32_FIND_DATAA data;
    ScopedFindHandle find(NarrowFs::FindFirst(strSource + "*.*", &data));
    if (!find.IsValid())
        return 0;
    int nResult = 1;
    do
    {
        if (IsDotEntry<NarrowFs>(data))
            continue;
        const std::string strName = data.cFileName;
        if (!IsFolderEntry(data.dwFileAttributes))
        {
            if (!CopyFileStep(strSource + strName, strTarget + strName))
                nResult = 0;
            continue;
        }
        // Sub-folders are not files.
        if (bFilesOnly)
            continue;
        // A link is not copied through, and the copy is then not whole.
        if (IsFolderLink<NarrowFs>(data))
        {
            nResult = 0;
            continue;
        }
        const std::string strSubTarget = strTarget + strName + "/";
        const std::string strSubSource = strSource + strName + "/";
        if (strSubTarget.size() > kMaxNarrowPath || !CreateFolder(strSubTarget.c_str()) ||
            !CopyFolderWalk(strSubSource, strSubTarget, false))
            nResult = 0;
    } while (NarrowFs::FindNext(find.Get(), &data));
    return nResult;
}

}  // namespace

int CopyFolder(const char* pszSource, const char* pszTarget, bool bFilesOnly)
{
    if (!pszSource || !pszTarget || !*pszSource || !*pszTarget)
        return 0;
    try
    {
        return CopyFolderWalk(pszSource, pszTarget, bFilesOnly);
    }
    catch (const std::exception&)
    {
        return 0;
    }
}

int DeleteFolderTree(const char* pszFolder, int nMode)
{
    return pszFolder ? DeleteTree<NarrowFs>(pszFolder, nMode) : 0;
}

int DeleteFolderTreeUtf8(const std::string& strFolder, int nMode)
{
    std::wstring strWide = Utf8ToUtf16(strFolder);
    return DeleteTree<WideFs>(strWide, nMode);
}

}  // namespace libhelmkit
