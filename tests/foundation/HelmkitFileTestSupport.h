#pragma once
// Helpers of the in-house library's file tests, which take ANSI and UTF-8
// paths written with '/'.

#include <windows.h>

#include <string>
#include <utility>

#include "ScratchFolder.h"
#include "foundation/libhelmkit/HelmConvert.h"
#include "foundation/libhelmkit/HelmPathText.h"
#include "support/UnixLinks.h"

namespace helmkit_test {

// The scratch folder as an ANSI path with '/' and a trailing '/'.
inline std::string SlashFolder(const ScratchFolder& scratch)
{
    std::string strPath = libhelmkit::WideToAcp(scratch.Path());
    libhelmkit::ToForwardSlashes(&strPath[0]);
    return strPath + "/";
}

inline std::wstring Wide(const std::string& strAnsi)
{
    return libhelmkit::AcpToWide(strAnsi);
}

inline bool Exists(const std::string& strPath)
{
    return GetFileAttributesA(strPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline void WriteText(const std::string& strPath, const std::string& strText)
{
    WriteWholeFile(Wide(strPath), strText);
}

inline std::string ReadText(const std::string& strPath)
{
    return ReadWholeFile(Wide(strPath));
}

inline bool IsLink(const std::string& strPath)
{
    DWORD dwAttributes = GetFileAttributesA(strPath.c_str());
    return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The Unix form of a path under Wine; empty elsewhere.
inline std::string UnixPathOf(const std::string& strPath)
{
    return unixlinks::UnixPathOf(Wide(strPath));
}

// Under Wine a Unix symbolic link is a reparse point. The Win32 calls do not
// remove it again (DeleteFileW is refused; RemoveDirectoryW fails while the
// target holds anything, and on an empty target removes the target and
// leaves the link), so the test removes it with RemoveUnixLink.
inline bool MakeUnixFolderLink(const std::string& strLink, const std::string& strTarget)
{
    return unixlinks::MakeUnixLink(Wide(strLink), Wide(strTarget)) && IsLink(strLink);
}

inline void RemoveUnixLink(const std::string& strLink)
{
    unixlinks::RemoveUnixLink(Wide(strLink));
}

// Removes the link at its path, if one was made there, when it goes out of
// scope, whichever way the test ends.
class LinkRemoval {
public:
    explicit LinkRemoval(std::string strLink) : m_strLink(std::move(strLink)) {}
    ~LinkRemoval() { RemoveUnixLink(m_strLink); }
    LinkRemoval(const LinkRemoval&) = delete;
    LinkRemoval& operator=(const LinkRemoval&) = delete;

private:
    std::string m_strLink;
};

// A directory link at strLink pointing to strTarget; false where the system
// cannot make one.
inline bool MakeFolderLink(const std::string& strLink, const std::string& strTarget)
{
    using CreateSymbolicLinkAFn = BOOLEAN(WINAPI*)(LPCSTR, LPCSTR, DWORD);
    auto pfn = reinterpret_cast<CreateSymbolicLinkAFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CreateSymbolicLinkA")));
    if (pfn && pfn(strLink.c_str(), strTarget.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) && IsLink(strLink))
        return true;
    return MakeUnixFolderLink(strLink, strTarget);
}

}  // namespace helmkit_test
