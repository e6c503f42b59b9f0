#pragma once
// Shifts between local and universal FILETIMEs by the difference between
// the local clock and the universal clock now.  Nothing in the program needs
// them today; they belong to the zip reader's time handling.

#include <windows.h>

namespace zipformat {

// The local time minus the universal time now, in 100-ns units (whole
// minutes, so zones half an hour off are right too).
LONGLONG LocalClockOffset();
FILETIME LocalToUniversalFileTime(const FILETIME& ftLocal);
FILETIME UniversalToLocalFileTime(const FILETIME& ftUniversal);

} // namespace zipformat
