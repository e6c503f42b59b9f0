#pragma once

// Whether every path an install makes below its folder fits in a path.
// The take-back of a failed install, the uninstall and a later install into
// the folder reach its items by plain paths: an item whose path does not
// fit would be written and never removed.  So an install folder is judged,
// before anything is made, against the longest of them: the package's
// longest item and the setup's own folder for files in use.

#include <string>

// Empty when every path fits, else why not, for the log. longestItem is
// the package's longest item path, relative to the folder (empty when it
// is unknown: the setup's own paths are judged alone).
std::string DescribeInstallPathOverflow(const std::wstring& folder, const std::wstring& longestItem);

// <folder>\InstallerTemp\<guid>, the deepest folder the setup makes itself
// for files in use; empty when the folder is not a full path (the steps
// would work in the current folder) or leaves no room for it.
std::wstring MakeAsideFolderPath(const std::wstring& folder, const std::wstring& guid);
