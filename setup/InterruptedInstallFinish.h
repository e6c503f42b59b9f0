#pragma once

// The first thing a run of the add-on's setup does once it holds the
// one-run lock, installing or uninstalling: an install that was cut off
// (its process killed, the session ended) before its take-back or its
// discard had ended is finished as that run would have finished it, from
// its journal (InstallJournal.h), before anything judges or touches a
// folder.  Each is logged.  One that cannot be finished now stays for the
// next run.

#include <string>

void FinishInterruptedInstalls(const std::wstring& keyPath);
