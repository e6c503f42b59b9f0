#pragma once

// The one form of an install folder's path.  A path may name one folder in
// many spellings ("C:/a", "C:\a\.\b\..", "C:\a.", "C:\a "), and Windows
// quietly turns each into its full form when a folder is made or opened.
// Every step of an install (its judgement, the folders it makes, the
// package step, the uninstall entry, the take-back) and later its uninstall
// must name the same folder, so the path is put into that form once, before
// any of them, or refused where it has none.

#include <string>

struct InstallPathForm {
    std::wstring path;  // the full form; empty when the path is refused
    std::string reason; // why it is refused, for the log
};

// The full form as GetFullPathNameW gives it ("." and ".." resolved, one
// backslash between names, "/" as "\", a name's trailing dot dropped, and
// all trailing dots and blanks of the last name), without a trailing
// separator except a drive root's ("C:\"), and such that Windows leaves it
// as it is.
// Refused: a path that does not name its drive or share, one whose full form
// names a device rather than a folder, and one that does not survive the
// round trip through the ANSI code page (the package step and the uninstall
// entry work in it).
// A device path ("\\?\C:\...", "\\.\C:\...", "\\?\UNC\server\share\...")
// stands for the plain path of the same names ("C:\...", "\\server\share\...")
// when its names already are in their full form; otherwise it names
// something no plain path reaches ("\\?\C:\a." is a folder "a.") and is
// refused.
InstallPathForm MakeInstallPathForm(const std::wstring& path);

// The folder the form leads to, in its full long form: the final path of
// its nearest part that exists (every link on the way followed, short 8.3
// names made long, the drive it really lies on), with the parts still to be
// made appended.  The install walks, holds, records and later deletes that
// folder from its own drive root, where no link of the way is left to pass.
// Refused: a form of which a part exists that cannot be opened (nothing
// tells where it leads), one that leads to no folder of a drive or share,
// and one whose folder has no name of fewer than MAX_PATH characters in the
// ANSI code page.  The link itself, and whatever else is behind it, is
// never the install's.
InstallPathForm ResolveInstallPathForm(const std::wstring& form);
