#include "foundation/MiniDump.h"

#include <dbghelp.h>

bool WriteMiniDump(EXCEPTION_POINTERS* pExceptionPointers, const wchar_t* szFile)
{
    HANDLE hFile = CreateFileW(szFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    MINIDUMP_EXCEPTION_INFORMATION info = {};
    info.ThreadId = GetCurrentThreadId();
    info.ExceptionPointers = pExceptionPointers;
    info.ClientPointers = TRUE;
    MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), hFile, MiniDumpWithDataSegs,
                      pExceptionPointers ? &info : nullptr, nullptr, nullptr);
    CloseHandle(hFile);
    return true;
}
