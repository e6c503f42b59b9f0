#include "setup/InstallFolder.h"

#include "setup/InstallPathForm.h"

std::string InstallFolder::Resolve(const std::wstring& given)
{
    Name(std::wstring());
    const InstallPathForm form = MakeInstallPathForm(given);
    if (form.path.empty())
        return form.reason;
    m_named = form.path;
    const InstallPathForm resolved = ResolveInstallPathForm(form.path);
    if (resolved.path.empty())
        return resolved.reason;
    m_path = resolved.path;
    return std::string();
}

void InstallFolder::Name(const std::wstring& path)
{
    Release();
    m_named = path;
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
