#pragma once
// The library's second set of console operations. A process has one
// console, so these act on the same console and output handle as
// DebugConsole: what one set opens, the other writes to and may close.

namespace libhelmkit {

class DiagnosticConsole {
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
