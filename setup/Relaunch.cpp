#include "setup/Relaunch.h"

#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <vector>

#include "foundation/Folders.h"
#include "foundation/Identifiers.h"
#include "foundation/JFile.h"
#include "foundation/Log.h"
#include "foundation/RunProgram.h"
#include "foundation/TextConv.h"
#include "setup/ProductConfig.h"
#include "setup/SetupOptions.h"

namespace {

// The setup file can be large (the package is appended to it): copy it in
// pieces instead of holding it in memory.
constexpr size_t kCopyChunk = 1 << 20;

std::string LogText(const std::wstring& strText)
{
    return WideToOem(strText);
}

// Size of the file on disk, or -1.
int64_t FileSizeOnDisk(const std::wstring& strPath)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(strPath.c_str(), GetFileExInfoStandard, &data))
        return -1;
    return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool CopyStream(JFile& source, JFile& target, int64_t nSize, const std::wstring& strSource,
                const std::wstring& strTarget)
{
    std::vector<char> buffer(kCopyChunk);
    int64_t nCopied = 0;
    while (nCopied < nSize)
    {
        const size_t nWant = static_cast<size_t>(std::min<int64_t>(nSize - nCopied, kCopyChunk));
        const int64_t nRead = source.Read(buffer.data(), nWant);
        if (nRead != static_cast<int64_t>(nWant))
        {
            LogPrintf("Relaunch failed: read %lld of %lld bytes of %s.\n",
                      static_cast<long long>(nCopied + std::max<int64_t>(nRead, 0)), static_cast<long long>(nSize),
                      LogText(strSource).c_str());
            return false;
        }
        const int64_t nWritten = target.Write(buffer.data(), nWant);
        if (nWritten != static_cast<int64_t>(nWant))
        {
            LogPrintf("Relaunch failed: wrote %lld of %lld bytes to %s.\n",
                      static_cast<long long>(nCopied + std::max<int64_t>(nWritten, 0)), static_cast<long long>(nSize),
                      LogText(strTarget).c_str());
            return false;
        }
        nCopied += nWant;
    }
    return true;
}

} // namespace

std::wstring QuoteArgument(const std::wstring& strArg)
{
    if (!strArg.empty() && strArg.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return strArg;

    std::wstring strQuoted = L"\"";
    size_t nBackslashes = 0;
    for (wchar_t ch : strArg)
    {
        if (ch == L'\\')
        {
            ++nBackslashes;
            continue;
        }
        if (ch == L'"')
        {
            // Backslashes before a quote are escaped, and so is the quote.
            strQuoted.append(nBackslashes * 2 + 1, L'\\');
        }
        else
        {
            strQuoted.append(nBackslashes, L'\\');
        }
        nBackslashes = 0;
        strQuoted += ch;
    }
    // Backslashes before the closing quote are escaped too.
    strQuoted.append(nBackslashes * 2, L'\\');
    strQuoted += L'"';
    return strQuoted;
}

std::wstring BuildRelaunchParameters(const std::wstring& strOwnPath, const std::vector<std::wstring>& vecArgs)
{
    std::wstring strParams = L"/uninstall /file\"" + strOwnPath + L"\"";
    for (const std::wstring& strArg : vecArgs)
    {
        if (strArg == L"/uninstall")
            continue;
        strParams += L" " + QuoteArgument(strArg);
    }
    return strParams;
}

bool WriteUninstallerCopy(const std::wstring& strSource, const std::wstring& strTarget)
{
    JFile source;
    if (!source.Open(strSource, JFILE_READ | JFILE_BINARY))
    {
        LogPrintf("Relaunch failed: cannot open %s (error %d).\n", LogText(strSource).c_str(), source.GetErrorCode());
        return false;
    }
    const int64_t nSize = source.GetSize();
    source.SeekToBegin();
    if (nSize < 0)
    {
        LogPrintf("Relaunch failed: cannot read the size of %s.\n", LogText(strSource).c_str());
        source.Close();
        return false;
    }

    JFile target;
    if (!target.Open(strTarget, JFILE_WRITE | JFILE_BINARY))
    {
        LogPrintf("Relaunch failed: cannot create %s (error %d).\n", LogText(strTarget).c_str(), target.GetErrorCode());
        source.Close();
        return false;
    }
    const bool bCopied = CopyStream(source, target, nSize, strSource, strTarget);
    source.Close();
    target.Close();
    if (!bCopied)
        return false;

    // What reached the disk, after the stream is flushed and closed.
    const int64_t nOnDisk = FileSizeOnDisk(strTarget);
    if (nOnDisk != nSize)
    {
        LogPrintf("Relaunch failed: %s holds %lld of %lld bytes.\n", LogText(strTarget).c_str(),
                  static_cast<long long>(nOnDisk), static_cast<long long>(nSize));
        return false;
    }
    return true;
}

std::wstring MakeRelaunchTargetPath()
{
    wchar_t szPath[MAX_PATH] = {};
    const DWORD nTemp = GetTempPathW(MAX_PATH, szPath);
    if (nTemp == 0 || nTemp >= MAX_PATH)
        return L"";
    if (!PathAppendW(szPath, GetProductNameW().c_str()) ||
        !PathAppendW(szPath, AnsiToWide(CreateGuidString()).c_str()))
        return L"";
    // The product folder may be missing too: the whole chain is made.
    CreateDirectoryTree(szPath);
    if (!PathAppendW(szPath, L"uninstall.exe"))
        return L"";
    return szPath;
}

bool RelaunchAsUninstaller()
{
    wchar_t szOwnPath[MAX_PATH] = {};
    const DWORD nLength = GetModuleFileNameW(nullptr, szOwnPath, MAX_PATH);
    if (nLength == 0 || nLength >= MAX_PATH)
    {
        LogPrintf("Relaunch failed: own path unavailable (error %lu).\n", GetLastError());
        return false;
    }

    const std::wstring strTarget = MakeRelaunchTargetPath();
    if (strTarget.empty())
    {
        LogPrintf("Relaunch failed: no path for the copy in the temporary folder.\n");
        return false;
    }
    if (!WriteUninstallerCopy(szOwnPath, strTarget))
        return false;

    const std::wstring strParams = BuildRelaunchParameters(szOwnPath, GetCommandArgs());
    SHELLEXECUTEINFOW sei;
    if (!ShellExecuteRunAs(sei, strTarget.c_str(), strParams.c_str(), SW_HIDE))
    {
        LogPrintf("Relaunch failed: cannot start %s (error %lu).\n", LogText(strTarget).c_str(), GetLastError());
        return false;
    }
    // The copy runs on its own; this process ends right away.
    if (sei.hProcess)
        CloseHandle(sei.hProcess);
    return true;
}
