#pragma once
// The screen saver: its time-out switched off and back, and closing a
// running one.

namespace libhelmkit {

// The first call saves the current time-out. bOff sets it to 0; a clear
// flag restores the saved one. The setting call's result, or -1 when there
// is no saved time-out to restore.
int SetScreenSaverTimeoutOff(bool bOff);
// Whether a screen saver was running; a running one is sent WM_CLOSE.
bool CloseScreenSaver();

}  // namespace libhelmkit
