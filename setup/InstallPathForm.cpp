#include "setup/InstallPathForm.h"

#include <windows.h>

#include "foundation/PathUtil.h"
#include "foundation/ResolvedPath.h"
#include "foundation/StringUtil.h"
#include "foundation/TextConv.h"
#include "setup/FolderJudgement.h"

namespace {

// What GetFullPathNameW makes of the path, without the trailing separator,
// and again until it stays as it is: a name is trimmed of its trailing
// blanks only as the last one ("C:\a \" is the folder "a ", while "C:\a "
// is "C:\a"), so a form must be what Windows makes of it once more.  Empty
// when it makes nothing.
std::wstring FullForm(const std::wstring& path)
{
    // Each round only shortens the text; a few are all any path takes.
    constexpr int kRounds = 8;
    std::wstring form = path;
    for (int round = 0; round < kRounds; ++round) {
        const std::wstring full = WithoutTrailingSeparatorsKeepingRoot(GetFullPath(form));
        if (full.empty() || full == form)
            return full;
        form = full;
    }
    return std::wstring();
}

InstallPathForm Refuse(const std::wstring& path, const std::string& why)
{
    InstallPathForm form;
    form.reason = "(" + WideToAnsi(path) + ") " + why;
    return form;
}

} // namespace

InstallPathForm MakeInstallPathForm(const std::wstring& path)
{
    // The device prefix asks Windows to take the names as they stand: they
    // stand for the plain path only when Windows would not change them.
    const bool device = HasDevicePrefix(path);
    const std::wstring plain = WithoutDevicePrefix(path);
    if (device && HasDevicePrefix(plain))
        return Refuse(path, "is a device path that names no folder of a drive or a share");
    // "\a" and "C:a" depend on the current drive and folder.
    if (!IsFullPath(plain))
        return Refuse(path, "is not a full folder path");
    const std::wstring full = FullForm(plain);
    if (full.empty())
        return Refuse(path, "has no full form");
    // Behind the prefix "/" is no separator but a part of a name.
    if (device && (full != WithoutTrailingSeparatorsKeepingRoot(plain) || plain.find(L'/') != std::wstring::npos))
        return Refuse(path, "is a device path whose names Windows would take otherwise without its prefix");
    // "C:\x\CON" is the console device wherever it is written.
    if (HasDevicePrefix(full) || !IsFullPath(full))
        return Refuse(path, "names a device, not a folder");
    if (!IsAnsiExact(full))
        return Refuse(path, "holds characters outside the ANSI code page, which the install works in");
    InstallPathForm form;
    form.path = full;
    return form;
}

InstallPathForm ResolveInstallPathForm(const std::wstring& form)
{
    const ResolvedPath resolved = ResolvePath(form);
    if (resolved.error == ERROR_BAD_PATHNAME)
        return Refuse(form, "cannot be resolved to a folder of a drive");
    if (resolved.error != ERROR_SUCCESS)
        return Refuse(form, "cannot be judged: " + DescribeFolderError(resolved.error));
    if (resolved.path.size() >= MAX_PATH)
        return Refuse(form, "leads to a folder whose path holds " + std::to_string(resolved.path.size()) +
                                " characters, a folder path holds fewer than " + std::to_string(MAX_PATH));
    if (!IsAnsiExact(resolved.path))
        return Refuse(form, "leads to a folder whose name holds characters outside the ANSI code page, which the "
                            "install works in");
    InstallPathForm resolvedForm;
    resolvedForm.path = resolved.path;
    return resolvedForm;
}
