#pragma once

// The command-line options of the process: one global record, filled once by
// ParseCommandLine before any window exists and read afterwards (from every
// thread, without a lock) through the getters below.

#include <string>
#include <vector>

// The role of the process.
enum class SetupMode : int
{
    Install = 0,    // "/install": the install dialog
    Uninstall = 1,  // "/uninstall": the uninstall dialog
    Relaunch = 2,   // neither: copy ourselves to %TEMP% and start the copy as the uninstaller
    Null = 4,       // never produced by the parser
};

struct SetupOptions
{
    int nSilent = 0;
    int nMode = static_cast<int>(SetupMode::Install);
    std::wstring strFile;           // the setup file: the "/file" path or our own path
    // Every "/file" value in its full form (as given when it has none), in
    // order: the uninstall refuses values that name different files.
    std::vector<std::wstring> vecFiles;
    int nRunApp = 0;
    int nShowUi = 1;
    int nDesktop = 1;
    int nThankYou = 1;
    int nStartModeOnline = 0;
    int nAddPlan = 1;
    int nOutputProgress = 0;
    std::wstring strOutputProgressName;
    std::wstring strAppFrom;
    std::wstring strOption;
    std::wstring strSource;
    std::wstring strInstallPath;
};

extern SetupOptions g_SetupOptions;

// Values of 260 characters or more are refused (and logged): no path or
// name that long is usable by the functions the values are handed to.  An
// "/install_path" that long is kept (and logged): the install check refuses
// it, so that the install never goes into a folder the caller did not name.
constexpr size_t kMaxOptionValueLength = 260;

// Parses the process's command line into g_SetupOptions and logs it.
void ParseCommandLine();
// The same for an argument vector; vecArgs[0] is the program path.
void ParseCommandLineArgs(const std::vector<std::wstring>& vecArgs);
// The system's splitting of a command line (blanks separate, double quotes
// group and are removed), program path first.
std::vector<std::wstring> SplitCommandLine(const wchar_t* szCommandLine);
// The process's arguments after the program path.
std::vector<std::wstring> GetCommandArgs();

SetupMode GetSetupMode();
int IsSilentOption();
const wchar_t* GetSetupFilePath();
std::vector<std::wstring> GetFileArguments();
int IsRunAppOption();
int IsUiVisible();
int IsDesktopShortcutOption();
int IsThankYouOption();
int IsStartModeOnline();
int IsAddPlanOption();
int IsOutputProgressOption();
std::wstring GetProgressMemoryName();
std::wstring GetAppFrom();
bool IsFromWinStore();
std::wstring GetOptionValue();
std::wstring GetInstallPathOption();
