#include "setup/Relaunch.h"

#include <windows.h>
#include <sddl.h>
#include <shellapi.h>

#include <algorithm>
#include <vector>

#include "foundation/Identifiers.h"
#include "foundation/Log.h"
#include "foundation/PathUtil.h"
#include "foundation/RunProgram.h"
#include "foundation/StringUtil.h"
#include "foundation/TextConv.h"
#include "foundation/libhelmkit/HelmScopedHandle.h"
#include "setup/SetupOptions.h"

namespace {

// The setup file can be large (the package is appended to it): copy it in
// pieces instead of holding it in memory.
constexpr size_t kCopyChunk = 1 << 20;

const wchar_t* const kCopyName = L"uninstall.exe";

// Owned by the Administrators, not by whichever account the elevated run
// belongs to (an owner may always rewrite the access list), with full
// control for Administrators and SYSTEM only, not inherited from the folder
// above; files made inside inherit it.
const wchar_t* const kCopyFolderSecurity = L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";

RelaunchGapHook g_pfnGapHook = nullptr;

// Splits off the last name of a path: "C:\\a\\b" -> "C:\\a" and "b".
bool SplitLastName(std::wstring& strPath, std::wstring& strName)
{
    const size_t nCut = strPath.find_last_of(L"\\/");
    if (nCut == std::wstring::npos || nCut + 1 >= strPath.size())
        return false;
    strName = strPath.substr(nCut + 1);
    strPath.resize(nCut);
    return true;
}

std::string LogText(const std::wstring& strText)
{
    return WideToOem(strText);
}

int64_t SizeOf(HANDLE hFile)
{
    LARGE_INTEGER size = {};
    return GetFileSizeEx(hFile, &size) ? size.QuadPart : -1;
}

bool Rewind(HANDLE hFile)
{
    LARGE_INTEGER zero = {};
    return SetFilePointerEx(hFile, zero, nullptr, FILE_BEGIN) != FALSE;
}

// Reads exactly nWant bytes (fewer only at the end of the file).
DWORD ReadChunk(HANDLE hFile, char* pBuffer, DWORD nWant)
{
    DWORD nTotal = 0;
    while (nTotal < nWant) {
        DWORD nRead = 0;
        if (!ReadFile(hFile, pBuffer + nTotal, nWant - nTotal, &nRead, nullptr) || nRead == 0)
            break;
        nTotal += nRead;
    }
    return nTotal;
}

// The security descriptor of kCopyFolderSecurity, freed with LocalFree.
class FolderSecurity {
public:
    FolderSecurity()
    {
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kCopyFolderSecurity, SDDL_REVISION_1, &m_pSecurity,
                                                                  nullptr))
            m_pSecurity = nullptr;
    }
    ~FolderSecurity()
    {
        if (m_pSecurity)
            LocalFree(m_pSecurity);
    }
    FolderSecurity(const FolderSecurity&) = delete;
    FolderSecurity& operator=(const FolderSecurity&) = delete;
    PSECURITY_DESCRIPTOR Get() const { return m_pSecurity; }

private:
    PSECURITY_DESCRIPTOR m_pSecurity = nullptr;
};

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
        // The copy uninstalls the folder this program was started from and
        // no other: a caller's "/file" (any argument the parser would take
        // for one) is not passed on.
        if (strArg == L"/uninstall" || strArg.find(L"/file") != std::wstring::npos)
            continue;
        strParams += L" " + QuoteArgument(strArg);
    }
    return strParams;
}

bool UninstallerCopy::Write(const std::wstring& strSource, const std::wstring& strFolder)
{
    Remove();
    libhelmkit::ScopedHandle source(CreateFileW(strSource.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!source.IsValid()) {
        LogPrintf("Relaunch failed: cannot open %s (error %lu).\n", LogText(strSource).c_str(), GetLastError());
        return false;
    }
    const int64_t nSize = SizeOf(source.Get());
    if (nSize < 0) {
        LogPrintf("Relaunch failed: cannot read the size of %s.\n", LogText(strSource).c_str());
        return false;
    }

    // The folder stays pinned until Release, and so does the GUID folder
    // made in it: neither can be moved nor replaced by a link while the copy
    // is written and started.
    if (!m_folder.Open(strFolder, L"", false, true)) {
        LogPrintf("Relaunch failed: cannot open the folder %s (error %lu).\n", LogText(strFolder).c_str(),
                  m_folder.GetLastError());
        return false;
    }
    const FolderSecurity security;
    const std::wstring strGuid = AnsiToWide(CreateGuidString());
    if (!security.Get() || !m_folder.CreateNewFolder(strGuid, security.Get())) {
        LogPrintf("Relaunch failed: cannot create the folder %s (error %lu).\n",
                  LogText(m_folder.PathOf(strGuid)).c_str(), security.Get() ? m_folder.GetLastError() : GetLastError());
        Release();
        return false;
    }
    m_bMadeFolder = true;
    const std::wstring strTarget = m_folder.PathOf(kCopyName);

    {
        libhelmkit::ScopedHandle target(m_folder.OpenFile(kCopyName, GENERIC_WRITE, 0, LinkFreeCreate::CreateNew));
        if (!target.IsValid()) {
            LogPrintf("Relaunch failed: cannot create %s (error %lu).\n", LogText(strTarget).c_str(),
                      m_folder.GetLastError());
            Remove();
            return false;
        }
        if (!CopyBytes(source.Get(), target.Get(), nSize) || !target.Close()) {
            LogPrintf("Relaunch failed: cannot write %s (error %lu).\n", LogText(strTarget).c_str(), GetLastError());
            Remove();
            return false;
        }
    }

    // Held for reading only, as the loader opens it, so that the copy can
    // still be started; nobody may write, rename or delete it any more. What
    // was written is checked through this very handle.
    m_hHeld.Reset(m_folder.OpenFile(kCopyName, GENERIC_READ, FILE_SHARE_READ, LinkFreeCreate::OpenExisting));
    if (!m_hHeld.IsValid()) {
        LogPrintf("Relaunch failed: cannot hold %s (error %lu).\n", LogText(strTarget).c_str(),
                  m_folder.GetLastError());
        Remove();
        return false;
    }
    const int64_t nHeld = SizeOf(m_hHeld.Get());
    if (nHeld != nSize || !Rewind(source.Get()) || !HoldsSameBytes(source.Get(), nSize)) {
        LogPrintf("Relaunch failed: %s holds %lld bytes that are not the %lld of %s.\n", LogText(strTarget).c_str(),
                  static_cast<long long>(nHeld), static_cast<long long>(nSize), LogText(strSource).c_str());
        Remove();
        return false;
    }
    m_strPath = strTarget;
    return true;
}

bool UninstallerCopy::CopyBytes(HANDLE hSource, HANDLE hTarget, int64_t nSize)
{
    std::vector<char> buffer(kCopyChunk);
    int64_t nCopied = 0;
    while (nCopied < nSize) {
        const DWORD nWant = static_cast<DWORD>(std::min<int64_t>(nSize - nCopied, kCopyChunk));
        if (ReadChunk(hSource, buffer.data(), nWant) != nWant)
            return false;
        DWORD nWritten = 0;
        if (!WriteFile(hTarget, buffer.data(), nWant, &nWritten, nullptr) || nWritten != nWant)
            return false;
        nCopied += nWant;
    }
    return true;
}

bool UninstallerCopy::HoldsSameBytes(HANDLE hSource, int64_t nSize)
{
    std::vector<char> expected(kCopyChunk);
    std::vector<char> held(kCopyChunk);
    if (!Rewind(m_hHeld.Get()))
        return false;
    int64_t nChecked = 0;
    while (nChecked < nSize) {
        const DWORD nWant = static_cast<DWORD>(std::min<int64_t>(nSize - nChecked, kCopyChunk));
        if (ReadChunk(hSource, expected.data(), nWant) != nWant || ReadChunk(m_hHeld.Get(), held.data(), nWant) != nWant ||
            !std::equal(expected.begin(), expected.begin() + nWant, held.begin()))
            return false;
        nChecked += nWant;
    }
    return true;
}

bool UninstallerCopy::Remove()
{
    m_hHeld.Close();
    if (!m_bMadeFolder) {
        Release();
        return true;
    }
    m_bMadeFolder = false;
    // Nobody but an administrator can put anything into the GUID folder: the
    // copy is deleted by its name there, through the folder's own handle.
    const std::wstring strCopy = m_folder.PathOf(kCopyName);
    bool bRemoved = m_folder.DeleteFile(kCopyName) || m_folder.GetLastError() == ERROR_FILE_NOT_FOUND;
    DWORD dwError = m_folder.GetLastError();
    // The GUID folder can go only once its handle here is closed. Its parent
    // is held meanwhile by a second hold, taken by its final path while the
    // first still holds the whole chain: nobody can swap it in between.
    const std::wstring strFolder = m_folder.FinalPath();
    std::wstring strParent = strFolder;
    std::wstring strGuid;
    LinkFreeFolder parent;
    const bool bParentHeld = SplitLastName(strParent, strGuid) && parent.Open(strParent, L"", false, true);
    Release();
    if (bRemoved && !(bParentHeld && parent.RemoveEmptyFolder(strGuid))) {
        bRemoved = false;
        dwError = parent.GetLastError();
    }
    if (!bRemoved)
        LogPrintf("The uninstaller copy (%s) cannot be removed (error %lu).\n", LogText(strCopy).c_str(), dwError);
    return bRemoved;
}

bool UninstallerCopy::RemoveAtRestart()
{
    if (!m_bMadeFolder)
        return false;
    m_bMadeFolder = false;
    const std::wstring strCopy = m_strPath;
    // The marks name the final paths, taken while the chain is held: no link
    // of the temporary folder's path stays in them. The file before its
    // folder; the folder goes only if nothing else is in it by then.
    const std::wstring strFolder = m_folder.FinalPath();
    const std::wstring strFinalCopy = strFolder + L"\\" + kCopyName;
    m_hHeld.Close();
    const bool bMarked = MoveFileExW(strFinalCopy.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) &&
                         MoveFileExW(strFolder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    const DWORD dwError = GetLastError();
    Release();
    if (!bMarked) {
        LogPrintf("The uninstaller copy (%s) cannot be scheduled for removal at the next restart (error %lu).\n",
                  LogText(strCopy).c_str(), dwError);
        return false;
    }
    LogPrintf("The uninstaller copy (%s) is removed at the next restart.\n", LogText(strCopy).c_str());
    return true;
}

void UninstallerCopy::Release()
{
    m_hHeld.Close();
    m_folder.Close();
    m_strPath.clear();
}

void SetRelaunchGapHook(RelaunchGapHook pfnHook)
{
    g_pfnGapHook = pfnHook;
}

std::wstring GetUninstallerCopiesFolder()
{
    return GetSystemTempFolder();
}

bool StartUninstallerCopy(const std::wstring& strSource, const std::wstring& strFolder,
                          const std::wstring& strParams, HANDLE* phProcess)
{
    if (phProcess)
        *phProcess = nullptr;
    UninstallerCopy copy;
    if (!copy.Write(strSource, strFolder))
        return false;
    if (g_pfnGapHook)
        g_pfnGapHook(copy.Path());
    SHELLEXECUTEINFOW sei;
    // Hidden, and maybe very silent: nobody would answer the shell's error
    // box, and the relaunch would wait on it with its copy kept.
    if (!ShellExecuteRunAs(sei, copy.Path().c_str(), strParams.c_str(), SW_HIDE, SEE_MASK_FLAG_NO_UI)) {
        LogPrintf("Relaunch failed: cannot start %s (error %lu).\n", LogText(copy.Path()).c_str(), GetLastError());
        copy.Remove();
        return false;
    }
    // The child runs on its own and holds its image.
    copy.RemoveAtRestart();
    if (phProcess)
        *phProcess = sei.hProcess;
    else if (sei.hProcess)
        CloseHandle(sei.hProcess);
    return true;
}

bool RelaunchAsUninstaller()
{
    wchar_t szOwnPath[MAX_PATH] = {};
    const DWORD nLength = GetModuleFileNameW(nullptr, szOwnPath, MAX_PATH);
    if (nLength == 0 || nLength >= MAX_PATH) {
        LogPrintf("Relaunch failed: own path unavailable (error %lu).\n", GetLastError());
        return false;
    }
    const std::wstring strFolder = GetUninstallerCopiesFolder();
    if (strFolder.empty()) {
        LogPrintf("Relaunch failed: no temporary folder for the copy.\n");
        return false;
    }
    return StartUninstallerCopy(szOwnPath, strFolder, BuildRelaunchParameters(szOwnPath, GetCommandArgs()), nullptr);
}
