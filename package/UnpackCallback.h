#pragma once
// The one callback through which the package step and the archive engine
// report to the install dialog: (kind, value, extra) -> result, read only
// for the engine's reports (UnpackAbort below). An empty callback receives
// nothing.

#include <boost/function.hpp>

typedef boost::function<int(int nKind, unsigned int nValue, long nExtra)> UnpackCallback;

// The result with which a receiver of an engine report (EngineProgress,
// EngineEvent) stops the extraction there, the engine removing the file it
// was writing; and with which a receiver of a copy step (PayloadCopy) stops
// the copy before the engine starts.  Every other result, and every result
// of the other kinds, is unread.
constexpr int UnpackAbort = -1;

enum UnpackNotifyKind : int {
    UnpackStarted = 0,     // before the setup file is opened; value 0
    UnpackSucceeded = 1,   // after extraction and the optional uninstaller; value 0
    UnpackFailed = 2,      // 10002 when the install folder does not exist, else 10001
    EngineProgress = 100,  // percent, rising, at most 100
    EngineEvent = 101,     // an ArchiveEngineEvent code
    PayloadCopy = 102,     // before each step of the payload's copy to the engine's temporary archive;
                           // value: percent copied so far
};
