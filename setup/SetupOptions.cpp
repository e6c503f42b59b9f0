#include "setup/SetupOptions.h"

#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>

#include "foundation/Log.h"
#include "foundation/PathUtil.h"
#include "foundation/ResolvedPath.h"
#include "foundation/StringUtil.h"
#include "foundation/TextConv.h"

SetupOptions g_SetupOptions;

namespace {

// A value that fits the 260-character buffers the values end up in; a longer
// one is logged with what becomes of it (by default, it is refused).
bool AcceptValue(const wchar_t* szSwitch, const std::wstring& strValue, const char* szOutcome = "ignored")
{
    if (strValue.size() < kMaxOptionValueLength)
        return true;
    LogPrintf("Command line value of %s is too long (%u characters), %s.\n", WideToOem(szSwitch).c_str(),
              static_cast<unsigned>(strValue.size()), szOutcome);
    return false;
}

// The one name of what a path leads to: its full form, as the system
// resolves it when it opens the path ("." and ".." resolved, one separator,
// trailing dots and blanks dropped), then its final path (every link
// followed, short names made long), so that every name of the file compares
// as this one and the file beside it (its header copy) is found by its real
// name. The full form stands where a part cannot be opened (the uninstall's
// judgement tells why) or the final path does not fit. Empty, and logged,
// when there is no full form that fits the 260-character buffers.
std::wstring FullFormOf(const wchar_t* szSwitch, const std::wstring& strPath)
{
    const std::wstring strFull = GetFullPath(strPath);
    if (strFull.empty() || strFull.size() >= MAX_PATH) {
        LogPrintf("Command line value of %s has no full form of fewer than %u characters, ignored.\n",
                  WideToOem(szSwitch).c_str(), static_cast<unsigned>(kMaxOptionValueLength));
        return std::wstring();
    }
    const ResolvedPath resolved = ResolvePath(strFull);
    if (resolved.path.empty() || resolved.path.size() >= MAX_PATH)
        return strFull;
    return resolved.path;
}

// "/switch:value": exactly two non-empty pieces around the colons, or
// nothing.
bool ReadColonValue(const wchar_t* szSwitch, const std::wstring& strArg, std::wstring& strValue)
{
    std::vector<std::wstring> vecPieces;
    SplitByCharsW(vecPieces, strArg, L":");
    if (vecPieces.size() != 2 || !AcceptValue(szSwitch, vecPieces[1]))
        return false;
    strValue = vecPieces[1];
    return true;
}

bool Contains(const std::wstring& strArg, const wchar_t* szSwitch)
{
    return strArg.find(szSwitch) != std::wstring::npos;
}

} // namespace

std::vector<std::wstring> SplitCommandLine(const wchar_t* szCommandLine)
{
    std::vector<std::wstring> vecArgs;
    int nArgs = 0;
    LPWSTR* pArgs = CommandLineToArgvW(szCommandLine, &nArgs);
    if (!pArgs)
        return vecArgs;
    for (int i = 0; i < nArgs; ++i)
        vecArgs.emplace_back(pArgs[i]);
    LocalFree(pArgs);
    return vecArgs;
}

std::vector<std::wstring> GetCommandArgs()
{
    std::vector<std::wstring> vecArgs = SplitCommandLine(GetCommandLineW());
    if (!vecArgs.empty())
        vecArgs.erase(vecArgs.begin());
    return vecArgs;
}

void ParseCommandLine()
{
    ParseCommandLineArgs(SplitCommandLine(GetCommandLineW()));
}

void ParseCommandLineArgs(const std::vector<std::wstring>& vecArgs)
{
    SetupOptions& opt = g_SetupOptions;
    opt.nSilent = 0;
    opt.nRunApp = 0;
    opt.nShowUi = 1;
    opt.nOutputProgress = 0;
    opt.nDesktop = 1;
    opt.nThankYou = 1;
    opt.nMode = static_cast<int>(SetupMode::Relaunch);
    opt.vecFiles.clear();

    std::wstring strJoined;
    bool bThankYou = false;
    for (const std::wstring& strArg : vecArgs)
    {
        strJoined += L" " + strArg;

        if (strArg == L"/install")
            opt.nMode = static_cast<int>(SetupMode::Install);
        if (strArg == L"/uninstall")
            opt.nMode = static_cast<int>(SetupMode::Uninstall);
        // Uninstall entries carry "/SILENT" in their quiet uninstall string;
        // a management tool runs it as written.
        if (strArg == L"/silent" || strArg == L"/SILENT")
            opt.nSilent = 1;
        if (strArg == L"/very_silent")
        {
            opt.nShowUi = 0;
            opt.nSilent = 1;
            opt.nDesktop = 0;
            opt.nThankYou = 0;
        }
        if (Contains(strArg, L"/app_from"))
            ReadColonValue(L"/app_from", strArg, opt.strAppFrom);
        if (strArg == L"/desktop")
            opt.nDesktop = 1;
        if (strArg == L"/no_desktop")
            opt.nDesktop = 0;
        if (strArg == L"/no_add_plan")
            opt.nAddPlan = 0;
        if (strArg == L"/thank_you")
            bThankYou = true;
        if (Contains(strArg, L"/output_progress"))
        {
            opt.nOutputProgress = 1;
            ReadColonValue(L"/output_progress", strArg, opt.strOutputProgressName);
        }
        if (Contains(strArg, L"/option"))
            ReadColonValue(L"/option", strArg, opt.strOption);
        if (Contains(strArg, L"/source"))
            ReadColonValue(L"/source", strArg, opt.strSource);
        if (strArg == L"/runapp")
            opt.nRunApp = 1;
        if (strArg == L"/start_mode_online")
            opt.nStartModeOnline = 1;
        // The path follows the switch directly: "/file" plus the quoted path
        // arrives as one argument without the quotes.
        if (Contains(strArg, L"/file"))
        {
            const std::wstring strPath = strArg.substr(5);
            const std::wstring strFull = AcceptValue(L"/file", strPath) ? FullFormOf(L"/file", strPath) : L"";
            opt.vecFiles.push_back(strFull.empty() ? strPath : strFull);
            if (!strFull.empty() && PathFileExistsW(strFull.c_str()))
                opt.strFile = strFull;
        }
        if (Contains(strArg, L"/install_path"))
        {
            // A folder that cannot be used is still the caller's choice:
            // the install check refuses it, rather than the install going
            // into another folder.
            opt.strInstallPath = strArg.substr(13);
            AcceptValue(L"/install_path", opt.strInstallPath, "kept for the install check, which refuses it");
        }
    }

    if (bThankYou)
        opt.nThankYou = 1;
    if ((opt.strFile.empty() || !PathFileExistsW(opt.strFile.c_str())) && !vecArgs.empty())
        opt.strFile = vecArgs[0];

    LogPrintf("Cmd Line : %s", WideToOem(strJoined).c_str());
    LogPrintf("Cmd Num : %d", static_cast<int>(vecArgs.size()));
}

SetupMode GetSetupMode() { return static_cast<SetupMode>(g_SetupOptions.nMode); }
int IsSilentOption() { return g_SetupOptions.nSilent; }
const wchar_t* GetSetupFilePath() { return g_SetupOptions.strFile.c_str(); }
std::vector<std::wstring> GetFileArguments() { return g_SetupOptions.vecFiles; }
int IsRunAppOption() { return g_SetupOptions.nRunApp; }
int IsUiVisible() { return g_SetupOptions.nShowUi; }
int IsDesktopShortcutOption() { return g_SetupOptions.nDesktop; }
int IsThankYouOption() { return g_SetupOptions.nThankYou; }
int IsStartModeOnline() { return g_SetupOptions.nStartModeOnline; }
int IsAddPlanOption() { return g_SetupOptions.nAddPlan; }
int IsOutputProgressOption() { return g_SetupOptions.nOutputProgress; }
std::wstring GetProgressMemoryName() { return g_SetupOptions.strOutputProgressName; }
std::wstring GetAppFrom() { return g_SetupOptions.strAppFrom; }
bool IsFromWinStore() { return g_SetupOptions.strAppFrom == L"winstore"; }
std::wstring GetOptionValue() { return g_SetupOptions.strOption; }
std::wstring GetInstallPathOption() { return g_SetupOptions.strInstallPath; }
