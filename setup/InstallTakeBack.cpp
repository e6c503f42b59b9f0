#include "setup/InstallTakeBack.h"

#include <algorithm>

#include "foundation/LinkFreeFolder.h"
#include "foundation/PathUtil.h"
#include "foundation/StringUtil.h"

namespace {

constexpr DWORD kFullPathSize = 2 * MAX_PATH;

// A path as the archive engine names what it writes: full, with
// backslashes, without a device prefix or a trailing separator.  Empty when
// it cannot be made full.
std::wstring ComparablePath(std::wstring path)
{
    std::replace(path.begin(), path.end(), L'/', L'\\');
    if (StartsWithNoCase(path, L"\\\\?\\UNC\\"))
        path = L"\\\\" + path.substr(8);
    else if (StartsWithNoCase(path, L"\\\\?\\") || StartsWithNoCase(path, L"\\\\.\\"))
        path = path.substr(4);
    wchar_t full[kFullPathSize] = {};
    const DWORD length = GetFullPathNameW(path.c_str(), kFullPathSize, full, nullptr);
    if (length == 0 || length >= kFullPathSize)
        return std::wstring();
    return WithoutTrailingSeparators(full);
}

size_t Depth(const std::wstring& below)
{
    return static_cast<size_t>(std::count(below.begin(), below.end(), L'\\'));
}

} // namespace

void InstallTakeBack::Record(const std::wstring& folder, CreatedFolders& made)
{
    Forget();
    std::lock_guard<std::mutex> lock(m_lock);
    m_folder = folder;
    LinkFreeFolder opened;
    m_folderKnown = opened.Open(folder, std::wstring(), false, false) && opened.GetIdentity(m_folderIdentity);
    m_made.TakeOver(made);
}

void InstallTakeBack::Forget()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_folder.clear();
    m_folderKnown = false;
    m_written.clear();
    m_lost = false;
    m_made.KeepAll();
}

bool InstallTakeBack::IsRecorded() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return !m_folder.empty();
}

bool InstallTakeBack::NamesBelowFolder(const std::wstring& path, std::wstring& below) const
{
    const std::wstring folder = ComparablePath(m_folder);
    const std::wstring written = ComparablePath(path);
    if (folder.empty() || written.size() <= folder.size() + 1 || written[folder.size()] != L'\\' ||
        !StartsWithNoCase(written, folder))
        return false;
    below = written.substr(folder.size() + 1);
    return true;
}

void InstallTakeBack::Note(const Written& written)
{
    // A name written again (the engine replaces its own file) stands for
    // the latest file only.
    for (Written& earlier : m_written) {
        if (earlier.folder == written.folder && EqualsNoCase(earlier.below, written.below)) {
            earlier.identity = written.identity;
            earlier.held = written.held;
            return;
        }
    }
    m_written.push_back(written);
}

void InstallTakeBack::OnFileCreated(const std::wstring& path, HANDLE file)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_folder.empty())
        return;
    // Opened again from the writer's own handle: the file at the name may be
    // another one a moment later.
    Written written{std::wstring(), false, FileIdentity(), nullptr};
    if (NamesBelowFolder(path, written.below))
        written.held = std::make_shared<libhelmkit::ScopedHandle>(
            ReOpenFile(file, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0));
    if (written.held && written.held->IsValid() && GetHandleIdentity(written.held->Get(), written.identity))
        Note(written);
    else
        m_lost = true;
}

void InstallTakeBack::OnFolderMade(const std::wstring& path)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_folder.empty())
        return;
    Written written{std::wstring(), true, FileIdentity(), nullptr};
    LinkFreeFolder made;
    if (m_folderKnown && NamesBelowFolder(path, written.below) &&
        made.Open(m_folder, written.below, false, false, &m_folderIdentity) && made.GetIdentity(written.identity))
        Note(written);
    else
        m_lost = true;
}

bool InstallTakeBack::Run(std::vector<std::wstring>* madeFoldersLeft, const std::function<void()>& beforeMadeFolders)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_folder.empty())
        return true;
    const bool clean = TakeBackWritten();
    if (beforeMadeFolders)
        beforeMadeFolders();
    const std::vector<std::wstring> left = m_made.Remove();
    if (madeFoldersLeft)
        madeFoldersLeft->insert(madeFoldersLeft->end(), left.begin(), left.end());
    return clean;
}

bool InstallTakeBack::TakeBackWritten()
{
    // Files first, then the folders deepest first: a folder goes only when
    // empty.
    std::vector<Written*> order;
    for (Written& written : m_written)
        if (!written.folder)
            order.push_back(&written);
    const size_t files = order.size();
    for (Written& written : m_written)
        if (written.folder)
            order.push_back(&written);
    std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(files), order.end(),
                     [](const Written* a, const Written* b) { return Depth(a->below) > Depth(b->below); });

    bool clean = !m_lost;
    for (Written* written : order) {
        clean = TakeBack(*written) && clean;
        // A deleted file is gone only once no handle holds it: before its
        // folder is removed.
        written->held.reset();
    }
    return clean;
}

bool InstallTakeBack::TakeBack(const Written& written) const
{
    if (!m_folderKnown)
        return false;
    const size_t cut = written.below.find_last_of(L'\\');
    const std::wstring parentBelow = cut == std::wstring::npos ? std::wstring() : written.below.substr(0, cut);
    const std::wstring name = cut == std::wstring::npos ? written.below : written.below.substr(cut + 1);
    LinkFreeFolder parent;
    if (!parent.Open(m_folder, parentBelow, false, false, &m_folderIdentity))
        return !parentBelow.empty() && IsGoneFromFolder(parent.GetLastError());
    const bool removed = written.folder ? parent.RemoveEmptyFolder(name, &written.identity)
                                        : parent.DeleteFile(name, &written.identity);
    return removed || IsGoneFromFolder(parent.GetLastError());
}

bool InstallTakeBack::IsGoneFromFolder(DWORD error) const
{
    // Not there while the folder still is: nothing of it is left to take
    // back (the engine removes a file it was cut short in).
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
        return false;
    LinkFreeFolder folder;
    return folder.Open(m_folder, std::wstring(), false, false, &m_folderIdentity);
}
