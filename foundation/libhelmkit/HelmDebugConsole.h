#pragma once
// The diagnostic console window of the library's debug logger.

namespace libhelmkit {

class DebugConsole {
public:
    // Allocates a console titled "Debug - Diagnostic Console" unless one is
    // open already.
    static void Open();
    // Writes the text's bytes; without an open console the write fails
    // silently.
    static void Write(const char* pszText);
    static void Close();
};

}  // namespace libhelmkit
