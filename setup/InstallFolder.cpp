#include "setup/InstallFolder.h"

#include "setup/InstallPathForm.h"

std::string InstallFolder::Resolve(const std::wstring& given)
{
    Release();
    const InstallPathForm form = MakeInstallPathForm(given);
    if (form.path.empty()) {
        SetNames(std::wstring(), std::wstring());
        return form.reason;
    }
    const InstallPathForm resolved = ResolveInstallPathForm(form.path);
    SetNames(form.path, resolved.path);
    return resolved.path.empty() ? resolved.reason : std::string();
}

void InstallFolder::Name(const std::wstring& path)
{
    Release();
    SetNames(path, path);
}

std::wstring InstallFolder::PathCopy() const
{
    std::lock_guard<std::mutex> lock(m_namesLock);
    return m_path;
}

void InstallFolder::SetNames(const std::wstring& named, const std::wstring& path)
{
    std::lock_guard<std::mutex> lock(m_namesLock);
    m_named = named;
    m_path = path;
}

std::string InstallFolder::Hold()
{
    std::wstring root;
    std::wstring below;
    if (!SplitAtRoot(m_path, root, below))
        return "install folder has no root to hold it from";
    if (m_held.Open(root, below, false, true))
        return std::string();
    if (m_held.WasLink())
        return "install folder cannot be held, a link is on its path";
    return "install folder cannot be held (error " + std::to_string(m_held.GetLastError()) + ")";
}

bool InstallFolder::HoldBelow(const std::wstring& base, const std::wstring& below)
{
    return m_held.Open(base, below, false, true);
}
