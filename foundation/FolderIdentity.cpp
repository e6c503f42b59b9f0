#include "foundation/FolderIdentity.h"

#include <tuple>

#include "foundation/FinalPath.h"
#include "foundation/PathUtil.h"
#include "foundation/StringUtil.h"
#include "foundation/libhelmkit/HelmScopedHandle.h"

namespace {

bool IsDriveLetter(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

std::wstring ComputerName(COMPUTER_NAME_FORMAT format)
{
    wchar_t name[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    return GetComputerNameExW(format, name, &size) ? std::wstring(name, size) : std::wstring();
}

// "127.a.b.c": four decimal numbers of at most 255, the first 127.
bool IsLoopbackAddress(const std::wstring& server)
{
    int parts = 0;
    size_t at = 0;
    while (at <= server.size()) {
        const size_t end = std::min(server.find(L'.', at), server.size());
        const std::wstring part = server.substr(at, end - at);
        if (part.empty() || part.size() > 3 || part.find_first_not_of(L"0123456789") != std::wstring::npos ||
            std::stoi(part) > 255 || (parts == 0 && part != L"127"))
            return false;
        ++parts;
        at = end + 1;
    }
    return parts == 4;
}

// "\\<this machine>\C$\x" is C:\x: the administrative share of a drive.
std::wstring WithoutLocalDriveShare(const std::wstring& path)
{
    if (path.size() < 3 || path[0] != L'\\' || path[1] != L'\\')
        return path;
    const size_t serverEnd = path.find(L'\\', 2);
    if (serverEnd == std::wstring::npos || !IsThisMachine(path.substr(2, serverEnd - 2)))
        return path;
    const size_t shareEnd = path.find(L'\\', serverEnd + 1);
    const std::wstring share = path.substr(serverEnd + 1, shareEnd == std::wstring::npos ? std::wstring::npos
                                                                                       : shareEnd - serverEnd - 1);
    if (share.size() != 2 || !IsDriveLetter(share[0]) || share[1] != L'$')
        return path;
    const std::wstring rest = shareEnd == std::wstring::npos ? std::wstring() : path.substr(shareEnd + 1);
    return std::wstring(1, share[0]) + L":\\" + rest;
}

// The full path in its own case with "." and ".." resolved, long names where
// the path exists and no trailing separator; empty when the text does not
// name its drive or share.
std::wstring FullPath(const std::wstring& path)
{
    std::wstring text = path;
    for (wchar_t& c : text)
        if (c == L'/')
            c = L'\\';
    text = WithoutLocalDriveShare(WithoutDevicePrefix(text));
    // A device path left with its prefix names no folder of a drive or a
    // share: a volume, a pipe.
    if (HasDevicePrefix(text) || !IsFullPath(text))
        return std::wstring();
    std::wstring full = GetFullPath(text);
    if (full.empty() || full.size() >= MAX_PATH * 2)
        return std::wstring();
    // The long name of what exists, so that a short 8.3 name and its long
    // name compare equal.
    std::wstring longName(MAX_PATH * 2, L'\0');
    const DWORD longLength = GetLongPathNameW(full.c_str(), &longName[0], static_cast<DWORD>(longName.size()));
    if (longLength > 0 && longLength < longName.size()) {
        longName.resize(longLength);
        full = longName;
    }
    return WithoutTrailingSeparators(full);
}

// Opens what the path leads to for its attributes only, following links.
// A drive ("c:", as FullPath gives its root) is opened at its root.
HANDLE OpenForIdentity(const std::wstring& path)
{
    const std::wstring name = path.size() == 2 ? path + L"\\" : path;
    return CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool ReadIdentity(HANDLE handle, FileIdentity& identity)
{
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!GetFileInformationByHandle(handle, &info))
        return false;
    identity.volume = info.dwVolumeSerialNumber;
    identity.indexHigh = info.nFileIndexHigh;
    identity.indexLow = info.nFileIndexLow;
    return true;
}

// The length of the path's root: "C:\" or "\\server\share\".
size_t RootLength(const std::wstring& full)
{
    if (full.size() >= 2 && full[1] == L':')
        return 3;
    const size_t server = full.find(L'\\', 2);
    if (server == std::wstring::npos)
        return full.size();
    const size_t share = full.find(L'\\', server + 1);
    return share == std::wstring::npos ? full.size() : share + 1;
}

// The part is not there (yet): the path goes on as text from its parent.
bool IsMissingError(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_BAD_NETPATH ||
           error == ERROR_BAD_NET_NAME || error == ERROR_INVALID_NAME || error == ERROR_INVALID_DRIVE;
}

} // namespace

bool FileIdentity::operator<(const FileIdentity& other) const
{
    return std::tie(volume, indexHigh, indexLow) < std::tie(other.volume, other.indexHigh, other.indexLow);
}

bool FileIdentity::operator==(const FileIdentity& other) const
{
    return volume == other.volume && indexHigh == other.indexHigh && indexLow == other.indexLow;
}

bool IsThisMachine(const std::wstring& server)
{
    if (EqualsNoCase(server, L"localhost") || IsLoopbackAddress(server) ||
        EqualsNoCase(server, L"0--1.ipv6-literal.net"))
        return true;
    for (COMPUTER_NAME_FORMAT format : {ComputerNameNetBIOS, ComputerNameDnsHostname, ComputerNameDnsFullyQualified}) {
        const std::wstring name = ComputerName(format);
        if (!name.empty() && EqualsNoCase(server, name))
            return true;
    }
    return false;
}

std::wstring FolderText(const std::wstring& path)
{
    return LowerCase(FullPath(path));
}

FolderNames NameFolder(const std::wstring& path)
{
    FolderNames names;
    const std::wstring full = FullPath(path);
    if (full.empty())
        return names;
    names.text = LowerCase(full);
    names.final = names.text;
    // From the whole path up to its root: the first part that opens gives
    // the final path, the parts below it (still to be made) follow it.
    const size_t rootLength = RootLength(full);
    std::wstring probe = full;
    std::wstring missing;
    for (;;) {
        const std::wstring name = probe.size() < rootLength ? full.substr(0, rootLength) : probe;
        const libhelmkit::ScopedHandle handle(OpenForIdentity(name));
        if (handle.IsValid()) {
            const std::wstring final =
                WithoutTrailingSeparators(WithoutDevicePrefix(GetFinalPathOfHandle(handle.Get())));
            if (!final.empty())
                names.final = LowerCase(final + missing);
            names.exists = missing.empty() && ReadIdentity(handle.Get(), names.identity);
            return names;
        }
        const DWORD error = GetLastError();
        if (!IsMissingError(error)) {
            names.error = error;
            return names;
        }
        if (probe.size() <= rootLength)
            return names;
        const size_t cut = probe.find_last_of(L'\\');
        missing = probe.substr(cut) + missing;
        probe.resize(cut);
    }
}

bool GetFileIdentity(const std::wstring& path, FileIdentity& identity)
{
    const std::wstring full = FullPath(path);
    if (full.empty())
        return false;
    const libhelmkit::ScopedHandle handle(OpenForIdentity(full));
    return handle.IsValid() && ReadIdentity(handle.Get(), identity);
}

bool GetHandleIdentity(HANDLE handle, FileIdentity& identity)
{
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return false;
    if (ReadIdentity(handle, identity))
        return true;
    const libhelmkit::ScopedHandle reopened(
        ReOpenFile(handle, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0));
    return reopened.IsValid() && ReadIdentity(reopened.Get(), identity);
}

bool IsRootFolderText(const std::wstring& comparable)
{
    if (comparable.size() <= 2) // "c:", or nothing
        return true;
    if (comparable.compare(0, 2, L"\\\\") == 0) {
        // \\server\share is the root of a share.
        const size_t server = comparable.find(L'\\', 2);
        return server == std::wstring::npos || comparable.find(L'\\', server + 1) == std::wstring::npos;
    }
    return false;
}

bool FolderTextEqualsOrContains(const std::wstring& folder, const std::wstring& other)
{
    if (folder.empty() || other.size() < folder.size())
        return false;
    if (other.compare(0, folder.size(), folder) != 0)
        return false;
    return other.size() == folder.size() || other[folder.size()] == L'\\';
}
