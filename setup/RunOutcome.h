#pragma once

// How the work of an install or uninstall run ended.  Management tools and
// scripts judge a silent run by the process's exit code alone, so each
// value is the exit code that tells it.
enum class RunOutcome : int
{
    Succeeded = 0,
    // The work failed or was refused.
    Failed = 1,
    // The user cancelled the work, or closed the window before it started.
    Cancelled = 2,
};
