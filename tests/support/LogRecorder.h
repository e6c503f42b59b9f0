#pragma once

// Every log line written while a recorder lives, for tests that check what a
// flow logged. The log's callback receives each line on the thread that
// logs it, so the lines are kept under a lock and read as a copy.

#include <mutex>
#include <string>
#include <vector>

#include "foundation/Log.h"

namespace testsupport {

class LogRecorder {
public:
    LogRecorder()
    {
        {
            std::lock_guard<std::mutex> lock(Mutex());
            Store().clear();
        }
        GetLogInstance()->SetCallback(&LogRecorder::Record);
    }
    ~LogRecorder() { GetLogInstance()->SetCallback(nullptr); }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    static std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return Store();
    }

    static bool Contains(const std::string& strText)
    {
        for (const std::string& strLine : Lines())
            if (strLine.find(strText) != std::string::npos)
                return true;
        return false;
    }

private:
    static std::mutex& Mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& Store()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static int Record(const char* szText)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Store().push_back(szText ? szText : "");
        return 0;
    }
};

} // namespace testsupport
