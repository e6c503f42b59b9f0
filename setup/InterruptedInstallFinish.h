#pragma once

// The first thing a run of the add-on's setup does once it holds the
// one-run lock, installing or uninstalling: an install that was cut off
// (its process killed, the session ended) before its take-back or its
// discard had ended is finished as that run would have finished it, from
// its journal (InstallJournal.h), before anything judges or touches a
// folder.  Each is logged.  One that cannot be finished now (its drive is
// away, its journal held) stays for the next run; one that no run can ever
// finish, or whose folder is one no install may go into, ends with nothing
// touched.

#include <string>

class InstallFolder;

// A journal larger than this is far beyond what any package writes, so no
// journal of this setup: the finish never reads it, and its record ends.
constexpr long long kLargestInstallJournal = 256LL * 1024 * 1024;

void FinishInterruptedInstalls(const std::wstring& keyPath);

// An install into the held folder has succeeded: the records of the earlier
// installs cut off there that no run could finish end, and what they had
// moved aside goes, as the install's own replaced files went.  The record of
// the running install (ownName) is left alone.
void EndInterruptedInstallsOf(const std::wstring& keyPath, InstallFolder& folder, const std::wstring& ownName);
