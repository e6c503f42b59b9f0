#pragma once
// The one callback through which the package step and the archive engine
// report to the install dialog: (kind, value, extra) -> result, the result
// unread. An empty callback receives nothing.

#include <boost/function.hpp>

typedef boost::function<int(int nKind, unsigned int nValue, long nExtra)> UnpackCallback;

enum UnpackNotifyKind : int {
    UnpackStarted = 0,     // before the setup file is opened; value 0
    UnpackSucceeded = 1,   // after extraction and the optional uninstaller; value 0
    UnpackFailed = 2,      // 10002 when the install folder does not exist, else 10001
    EngineProgress = 100,  // percent, rising, at most 100
    EngineEvent = 101,     // an ArchiveEngineEvent code
};
