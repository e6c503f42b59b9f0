#pragma once

// Every log line written while a recorder lives, for tests that check what a
// flow logged. The log's callback receives each line on the thread that
// logs it, so the lines are kept under a lock and read as a copy.
//
// A recorder made with a text and a time holds the thread that logs a line
// containing that text for that long before it goes on: a test widens the
// moment after that line to meet it there.  Made with a text and an action,
// it runs the action on that thread there instead: a test changes what the
// flow finds next at exactly that moment.

#include <windows.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/Log.h"

namespace testsupport {

class LogRecorder {
public:
    explicit LogRecorder(std::string strHoldAt = std::string(), DWORD dwHoldMs = 0)
        : LogRecorder(std::move(strHoldAt), [dwHoldMs] { Sleep(dwHoldMs); })
    {
    }
    LogRecorder(std::string strAt, std::function<void()> fnAt)
    {
        {
            std::lock_guard<std::mutex> lock(Mutex());
            State() = {};
            State().strAt = std::move(strAt);
            State().fnAt = std::move(fnAt);
        }
        GetLogInstance()->SetCallback(&LogRecorder::Record);
    }
    ~LogRecorder()
    {
        GetLogInstance()->SetCallback(nullptr);
        std::lock_guard<std::mutex> lock(Mutex());
        State().strAt.clear();
        State().fnAt = nullptr;
    }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    static std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return State().lines;
    }

    static bool Contains(const std::string& strText)
    {
        for (const std::string& strLine : Lines())
            if (strLine.find(strText) != std::string::npos)
                return true;
        return false;
    }

private:
    struct Recorded {
        std::vector<std::string> lines;
        std::string strAt;
        std::function<void()> fnAt;
    };

    static std::mutex& Mutex()
    {
        static std::mutex m;
        return m;
    }
    static Recorded& State()
    {
        static Recorded state;
        return state;
    }
    static int Record(const char* szText)
    {
        const std::string strLine = szText ? szText : "";
        std::function<void()> fnAt;
        {
            std::lock_guard<std::mutex> lock(Mutex());
            const Recorded& state = State();
            if (!state.strAt.empty() && strLine.find(state.strAt) != std::string::npos)
                fnAt = state.fnAt;
        }
        if (fnAt)
            fnAt();
        std::lock_guard<std::mutex> lock(Mutex());
        State().lines.push_back(strLine);
        return 0;
    }
};

} // namespace testsupport
