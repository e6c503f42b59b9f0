#include "foundation/libhelmkit/HelmDiagnosticConsole.h"

#include "foundation/libhelmkit/HelmDebugConsole.h"

namespace libhelmkit {

void DiagnosticConsole::Open()
{
    DebugConsole::Open();
}

void DiagnosticConsole::Write(const char* pszText)
{
    DebugConsole::Write(pszText);
}

void DiagnosticConsole::Close()
{
    DebugConsole::Close();
}

}  // namespace libhelmkit
