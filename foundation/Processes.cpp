#include "foundation/Processes.h"

#include "foundation/Log.h"
#include "foundation/TextConv.h"

#include <tlhelp32.h>

#include <functional>
#include <vector>

namespace {

std::wstring UpperCase(const wchar_t* szText)
{
    std::wstring text(szText ? szText : L"");
    if (!text.empty())
        CharUpperBuffW(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

// The full Win32 image path; also works on 64-bit processes seen from this
// 32-bit program. Empty when the process denies the query.
std::wstring ReadImagePath(DWORD dwProcessId)
{
    HANDLE hProcess = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, dwProcessId);
    if (!hProcess)
        return std::wstring();
    std::vector<wchar_t> buffer(32768);
    DWORD cch = static_cast<DWORD>(buffer.size());
    std::wstring path;
    if (QueryFullProcessImageNameW(hProcess, 0, buffer.data(), &cch))
        path.assign(buffer.data(), cch);
    CloseHandle(hProcess);
    return path;
}

// Walks the process list until visit returns false. False when the list
// could not be read.
bool ForEachProcess(const std::function<bool(const PROCESSENTRY32W&)>& visit)
{
    HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (hSnapshot == INVALID_HANDLE_VALUE)
        return false;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    bool bOk = Process32FirstW(hSnapshot, &entry) != FALSE;
    if (bOk) {
        do {
            if (!visit(entry))
                break;
        } while (Process32NextW(hSnapshot, &entry));
    }
    CloseHandle(hSnapshot);
    return bOk;
}

bool EntryMatches(const PROCESSENTRY32W& entry, const std::wstring& strExeName, const wchar_t* szPathPart)
{
    if (lstrcmpiW(entry.szExeFile, strExeName.c_str()) != 0)
        return false;
    if (!szPathPart)
        return true;
    std::wstring path = ReadImagePath(entry.th32ProcessID);
    return ProcessEntryMatches(entry.szExeFile, path.empty() ? nullptr : path.c_str(), strExeName, szPathPart);
}

// Id of the first matching process, 0 when none; false when the list could
// not be read.
bool FindFirstMatch(const std::wstring& strExeName, const wchar_t* szPathPart, DWORD& dwProcessId)
{
    dwProcessId = 0;
    return ForEachProcess([&](const PROCESSENTRY32W& entry) {
        if (!EntryMatches(entry, strExeName, szPathPart))
            return true;
        dwProcessId = entry.th32ProcessID;
        return false;
    });
}

bool TerminateById(DWORD dwProcessId)
{
    HANDLE hProcess = OpenProcess(PROCESS_TERMINATE, FALSE, dwProcessId);
    if (!hProcess)
        return false;
    BOOL bOk = TerminateProcess(hProcess, 0);
    DWORD dwError = GetLastError();
    CloseHandle(hProcess);
    SetLastError(dwError);
    return bOk != FALSE;
}

}  // namespace

bool ProcessEntryMatches(const wchar_t* szEntryExe, const wchar_t* szImagePath, const std::wstring& strExeName,
                         const wchar_t* szPathPart)
{
    if (!szEntryExe || lstrcmpiW(szEntryExe, strExeName.c_str()) != 0)
        return false;
    if (!szPathPart || !szImagePath)
        return true;
    return UpperCase(szImagePath).find(UpperCase(szPathPart)) != std::wstring::npos;
}

bool IsProcessRunning(const std::wstring& strExeName, const wchar_t* szPathPart)
{
    DWORD dwProcessId = 0;
    return FindFirstMatch(strExeName, szPathPart, dwProcessId) && dwProcessId != 0;
}

int KillProcess(const std::wstring& strExeName, const wchar_t* szPathPart)
{
    DWORD dwProcessId = 0;
    if (!FindFirstMatch(strExeName, szPathPart, dwProcessId))
        return 0;
    if (dwProcessId == 0)
        return 1;
    if (!TerminateById(dwProcessId)) {
        int nError = static_cast<int>(GetLastError());
        std::string name;
        WideToAnsiString(strExeName, name);
        LogPrintf("Kill process error: %d ,process name: %s \n", nError, name.c_str());
        return 0;
    }
    return 1;
}

bool FindProcessIdByName(const std::wstring& strExeName, DWORD& dwProcessId)
{
    DWORD dwFound = 0;
    if (!FindFirstMatch(strExeName, nullptr, dwFound) || dwFound == 0)
        return false;
    dwProcessId = dwFound;
    return true;
}

bool TerminateProcessByName(const std::wstring& strExeName)
{
    DWORD dwProcessId = 0;
    if (!FindProcessIdByName(strExeName, dwProcessId))
        return false;
    TerminateById(dwProcessId);
    return true;
}
