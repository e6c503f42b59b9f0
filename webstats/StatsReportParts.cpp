#include "webstats/StatsReportParts.h"

#include <shlwapi.h>

#include "foundation/Log.h"
#include "foundation/PathUtil.h"
#include "foundation/TextConv.h"
#include "package/JZip.h"

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool IsMissing(DWORD dwError)
{
    return dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND;
}

// %TEMP%\devcon.log, when there is one that is not a link.
void AddDevconLog(JZip& zip)
{
    const std::wstring strTemp = GetTempFolder();
    LinkFreeFolder temp;
    if (strTemp.empty() || !temp.Open(strTemp, L"", false, false))
        return;
    const libhelmkit::ScopedHandle devcon(
        temp.OpenFile(L"devcon.log", GENERIC_READ, kShareAll, LinkFreeCreate::OpenExisting));
    if (!devcon.IsValid()) {
        if (!IsMissing(temp.GetLastError()))
            LogPrintf("Log archive: devcon.log left out (error %lu).\n", temp.GetLastError());
        return;
    }
    if (!zip.AddOpenFile(devcon.Get(), L"devcon.log"))
        LogPrintf("Log archive: devcon.log left out (zip result 0x%X).\n", zip.GetLastResult());
}

} // namespace

std::string MakeLogArchivePath(const std::string& strLogPath)
{
    static const char kLog[] = ".log";
    const size_t n = sizeof(kLog) - 1;
    if (strLogPath.size() > n && lstrcmpiA(strLogPath.c_str() + strLogPath.size() - n, kLog) == 0)
        return strLogPath.substr(0, strLogPath.size() - n) + ".zip";
    return strLogPath + ".zip";
}

bool RunLogArchive::Make(const std::string& strLogPath)
{
    Release();
    const std::string strZipPath = MakeLogArchivePath(strLogPath);
    std::wstring strBase;
    std::wstring strBelow;
    std::wstring strLogName;
    if (!SplitBelowTrustedBase(AnsiToWide(strLogPath), strBase, strBelow, strLogName)) {
        LogPrintf("Log archive skipped: %s names no file in a folder.\n", strLogPath.c_str());
        return false;
    }
    m_strName = PathFindFileNameW(AnsiToWide(strZipPath).c_str());
    if (!m_folder.Open(strBase, strBelow, false, true)) {
        LogPrintf("Log archive skipped: the folder of %s %s (error %lu).\n", strZipPath.c_str(),
                  m_folder.WasLink() ? "is reached through a link" : "cannot be opened", m_folder.GetLastError());
        return false;
    }
    // An archive an earlier run kept; a new one is only ever created afresh.
    m_folder.DeleteFile(m_strName);
    libhelmkit::ScopedHandle write(
        m_folder.OpenFile(m_strName, GENERIC_READ | GENERIC_WRITE, 0, LinkFreeCreate::CreateNew));
    if (!write.IsValid()) {
        LogPrintf("Log archive skipped: cannot create %s (error %lu).\n", strZipPath.c_str(), m_folder.GetLastError());
        Release();
        return false;
    }

    JZip zip;
    bool bWritten = zip.CreateOnHandle(write.Get(), nullptr);
    if (bWritten) {
        AddDevconLog(zip);
        const libhelmkit::ScopedHandle log(
            m_folder.OpenFile(strLogName, GENERIC_READ, kShareAll, LinkFreeCreate::OpenExisting));
        if (!log.IsValid())
            LogPrintf("Log archive: %s left out (error %lu).\n", WideToAnsi(strLogName).c_str(),
                      m_folder.GetLastError());
        else if (!zip.AddOpenFile(log.Get(), L"install.log"))
            LogPrintf("Log archive: %s left out (zip result 0x%X).\n", WideToAnsi(strLogName).c_str(),
                      zip.GetLastResult());
        zip.Close();
        bWritten = zip.GetLastResult() == ZipOk;
    }
    write.Close();
    if (!bWritten) {
        LogPrintf("Log archive skipped: cannot write %s (zip result 0x%X).\n", strZipPath.c_str(), zip.GetLastResult());
        Delete();
        return false;
    }
    // Held for reading only: the upload can open it, nobody can change it.
    m_hHeld.Reset(m_folder.OpenFile(m_strName, GENERIC_READ, FILE_SHARE_READ, LinkFreeCreate::OpenExisting));
    if (!m_hHeld.IsValid()) {
        LogPrintf("Log archive skipped: cannot hold %s (error %lu).\n", strZipPath.c_str(), m_folder.GetLastError());
        Delete();
        return false;
    }
    m_strPath = strZipPath;
    return true;
}

bool RunLogArchive::Delete()
{
    m_hHeld.Close();
    const bool bDeleted = m_folder.IsOpen() && !m_strName.empty() && m_folder.DeleteFile(m_strName);
    Release();
    return bDeleted;
}

void RunLogArchive::Release()
{
    m_hHeld.Close();
    m_folder.Close();
    m_strPath.clear();
}
