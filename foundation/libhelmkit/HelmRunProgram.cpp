#include "foundation/libhelmkit/HelmRunProgram.h"

#include <shellapi.h>

#include <cstdio>
#include <vector>

#include "foundation/libhelmkit/HelmConvert.h"
#include "foundation/libhelmkit/HelmPathParts.h"
#include "foundation/libhelmkit/HelmScopedHandle.h"

namespace libhelmkit {

// Every shell start passes SEE_MASK_FLAG_NO_UI: a file that cannot be opened
// is reported through the result, never by an error box that would hold a
// silent caller until someone clicks it.

namespace {

// How long an ended program is given to go away before its handle closes.
constexpr DWORD kTerminateWaitMs = 5000;

bool ShellStarted(HINSTANCE hResult)
{
    return reinterpret_cast<INT_PTR>(hResult) > 32;
}

// Waits for the process and owns its handle; true when it ended in time.
bool WaitForProgram(HANDLE hRawProcess, DWORD dwTimeoutMs, DWORD* pExitCode)
{
    ScopedHandle process(hRawProcess);
    if (!process.IsValid())
        return true;  // the shell handed the file to a program already running
    if (WaitForSingleObject(process.Get(), dwTimeoutMs) != WAIT_OBJECT_0)
    {
        TerminateProcess(process.Get(), kTimedOutExitCode);
        WaitForSingleObject(process.Get(), kTerminateWaitMs);
        return false;
    }
    DWORD dwExitCode = 0;
    if (pExitCode && GetExitCodeProcess(process.Get(), &dwExitCode))
        *pExitCode = dwExitCode;
    return true;
}

// The file's folder, or empty when it has none or it does not fit.
std::string FolderOf(const std::string& strFile)
{
    char szFolder[MAX_PATH] = {};
    GetFolderOfPath(strFile.c_str(), szFolder, sizeof(szFolder));
    return szFolder;
}

}  // namespace

bool OpenWithShell(const char* pszFile, const char* pszParameters, int nShowCmd)
{
    SHELLEXECUTEINFOA info = {};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpVerb = "open";
    info.lpFile = pszFile;
    info.lpParameters = pszParameters;
    info.nShow = nShowCmd;
    return ShellExecuteExA(&info) && ShellStarted(info.hInstApp);
}

bool OpenWithShellUtf8(const std::string& strFile, const std::string& strParameters, int nShowCmd)
{
    if (!IsValidUtf8(strFile))
        return false;
    const std::wstring strWideFile = Utf8ToUtf16(strFile);
    const std::wstring strWideParameters = Utf8ToUtf16(strParameters);
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = strWideFile.c_str();
    info.lpParameters = strWideParameters.empty() ? nullptr : strWideParameters.c_str();
    info.nShow = nShowCmd;
    return ShellExecuteExW(&info) && ShellStarted(info.hInstApp);
}

bool RunAndWait(const char* pszFile, const char* pszParameters, int nShowCmd, DWORD dwTimeoutMs,
                DWORD* pExitCode)
{
    if (!pszFile)
        return false;
    const std::string strFolder = FolderOf(pszFile);
    SHELLEXECUTEINFOA info = {};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.hwnd = GetDesktopWindow();
    info.lpVerb = "open";
    info.lpFile = pszFile;
    info.lpParameters = pszParameters;
    info.lpDirectory = strFolder.empty() ? nullptr : strFolder.c_str();
    info.nShow = nShowCmd;
    if (!ShellExecuteExA(&info))
        return false;
    return WaitForProgram(info.hProcess, dwTimeoutMs, pExitCode);
}

bool RunAndWaitUtf8(const std::string& strFile, const std::string& strParameters, int nShowCmd, DWORD dwTimeoutMs,
                    DWORD* pExitCode)
{
    if (!IsValidUtf8(strFile) || !IsValidUtf8(strParameters))
        return false;
    const std::wstring strWideFile = Utf8ToUtf16(strFile);
    const std::wstring strWideParameters = Utf8ToUtf16(strParameters);
    const std::wstring strWideFolder = Utf8ToUtf16(FolderOf(strFile));
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.hwnd = GetDesktopWindow();
    info.lpVerb = L"open";
    info.lpFile = strWideFile.c_str();
    info.lpParameters = strWideParameters.c_str();
    info.lpDirectory = strWideFolder.empty() ? nullptr : strWideFolder.c_str();
    info.nShow = nShowCmd;
    if (!ShellExecuteExW(&info))
        return false;
    return WaitForProgram(info.hProcess, dwTimeoutMs, pExitCode);
}

bool RunWithOutputFile(const char* pszCommand, const char* pszArguments, const char* pszOutputPath,
                       DWORD dwTimeoutMs, DWORD* pExitCode)
{
    if (!pszCommand || !pszOutputPath || !pExitCode)
        return false;
    // A cut command line would run some other command.
    std::vector<char> commandLine(kOutputCommandLineSize);
    int nLength = std::snprintf(commandLine.data(), commandLine.size(), "%s %s", pszCommand,
                                pszArguments ? pszArguments : "");
    if (nLength < 0 || static_cast<size_t>(nLength) >= commandLine.size())
        return false;

    SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
    ScopedHandle output(CreateFileA(pszOutputPath, GENERIC_WRITE, FILE_SHARE_READ, &inheritable, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!output.IsValid())
        return false;
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
    startup.wShowWindow = SW_HIDE;
    startup.hStdOutput = output.Get();
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process))
        return false;
    ScopedHandle thread(process.hThread);
    return WaitForProgram(process.hProcess, dwTimeoutMs, pExitCode);
}

}  // namespace libhelmkit
