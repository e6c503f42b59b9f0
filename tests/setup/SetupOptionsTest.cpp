#include "setup/SetupOptions.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "OptionsTestSupport.h"
#include "foundation/Log.h"

namespace {

const wchar_t kProgram[] = L"C:\\setup\\setup.exe";

// The options as the getters report them.
struct Seen
{
    SetupMode mode = SetupMode::Relaunch;
    int silent = 0, showUi = 1, desktop = 1, thankYou = 1, runApp = 0, addPlan = 1;
    int startOnline = 0, outputProgress = 0;
    std::wstring progressName, appFrom, option, source, installPath, file = kProgram;
    bool fromStore = false;

    static Seen Now()
    {
        Seen s;
        s.mode = GetSetupMode();
        s.silent = IsSilentOption();
        s.showUi = IsUiVisible();
        s.desktop = IsDesktopShortcutOption();
        s.thankYou = IsThankYouOption();
        s.runApp = IsRunAppOption();
        s.addPlan = IsAddPlanOption();
        s.startOnline = IsStartModeOnline();
        s.outputProgress = IsOutputProgressOption();
        s.progressName = GetProgressMemoryName();
        s.appFrom = GetAppFrom();
        s.option = GetOptionValue();
        // No flow reads "/source" and it has no getter: the record itself.
        s.source = g_SetupOptions.strSource;
        s.installPath = GetInstallPathOption();
        s.file = GetSetupFilePath();
        s.fromStore = IsFromWinStore();
        return s;
    }
};

void ExpectSame(const Seen& a, const Seen& e, const std::wstring& what)
{
    const std::string name(what.begin(), what.end());
    EXPECT_EQ(a.mode, e.mode) << name;
    EXPECT_EQ(a.silent, e.silent) << name;
    EXPECT_EQ(a.showUi, e.showUi) << name;
    EXPECT_EQ(a.desktop, e.desktop) << name;
    EXPECT_EQ(a.thankYou, e.thankYou) << name;
    EXPECT_EQ(a.runApp, e.runApp) << name;
    EXPECT_EQ(a.addPlan, e.addPlan) << name;
    EXPECT_EQ(a.startOnline, e.startOnline) << name;
    EXPECT_EQ(a.outputProgress, e.outputProgress) << name;
    EXPECT_EQ(a.progressName, e.progressName) << name;
    EXPECT_EQ(a.appFrom, e.appFrom) << name;
    EXPECT_EQ(a.option, e.option) << name;
    EXPECT_EQ(a.source, e.source) << name;
    EXPECT_EQ(a.installPath, e.installPath) << name;
    EXPECT_EQ(a.file, e.file) << name;
    EXPECT_EQ(a.fromStore, e.fromStore) << name;
}

// Collects the log lines of the test (the log file itself is not set up).
std::vector<std::string> g_lines;
int CollectLine(const char* szText)
{
    g_lines.emplace_back(szText);
    return 1;
}

class SetupOptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_SetupOptions = SetupOptions();
        g_lines.clear();
        GetLogInstance()->SetCallback(CollectLine);

        wchar_t szDir[MAX_PATH], szFile[MAX_PATH];
        GetTempPathW(MAX_PATH, szDir);
        GetTempFileNameW(szDir, L"opt", 0, szFile);
        m_strExisting = szFile;
    }

    // The tests parse into the process's record: the other tests get the
    // default options back.
    void TearDown() override
    {
        GetLogInstance()->SetCallback(nullptr);
        DeleteFileW(m_strExisting.c_str());
        optionstest::RestoreDefault();
    }

    static void Parse(std::vector<std::wstring> vecArgs)
    {
        vecArgs.insert(vecArgs.begin(), kProgram);
        ParseCommandLineArgs(vecArgs);
    }

    bool Logged(const std::string& strPart) const
    {
        for (const std::string& s : g_lines)
            if (s.find(strPart) != std::string::npos)
                return true;
        return false;
    }

    std::wstring m_strExisting;
};

} // namespace

TEST_F(SetupOptionsTest, ArgumentVectorsGiveTheirOptions)
{
    struct Case
    {
        std::vector<std::wstring> args;
        std::function<void(Seen&)> expect;
    };
    const Case cases[] = {
        {{}, [](Seen&) {}},
        {{L"/install"}, [](Seen& e) { e.mode = SetupMode::Install; }},
        {{L"/uninstall"}, [](Seen& e) { e.mode = SetupMode::Uninstall; }},
        {{L"/uninstall", L"/install"}, [](Seen& e) { e.mode = SetupMode::Install; }},
        {{L"/install", L"/uninstall"}, [](Seen& e) { e.mode = SetupMode::Uninstall; }},
        {{L"/install", L"/very_silent"}, [](Seen& e) {
             e.mode = SetupMode::Install; e.silent = 1; e.showUi = 0; e.desktop = 0; e.thankYou = 0; }},
        {{L"/very_silent", L"/desktop"}, [](Seen& e) { e.silent = 1; e.showUi = 0; e.thankYou = 0; }},
        {{L"/desktop", L"/very_silent"}, [](Seen& e) { e.silent = 1; e.showUi = 0; e.desktop = 0; e.thankYou = 0; }},
        {{L"/very_silent", L"/thank_you"}, [](Seen& e) { e.silent = 1; e.showUi = 0; e.desktop = 0; }},
        {{L"/thank_you", L"/very_silent"}, [](Seen& e) { e.silent = 1; e.showUi = 0; e.desktop = 0; }},
        {{L"/silent", L"/no_desktop", L"/no_add_plan", L"/runapp", L"/start_mode_online"}, [](Seen& e) {
             e.silent = 1; e.desktop = 0; e.addPlan = 0; e.runApp = 1; e.startOnline = 1; }},
        // The quiet uninstall string that uninstall entries carry ends in
        // "/SILENT": that one spelling is taken too.
        {{L"/SILENT"}, [](Seen& e) { e.silent = 1; }},
        // Otherwise switches are case-sensitive and flag switches match whole arguments.
        {{L"/Silent", L"/SILENT2", L"/Install", L"/silent2", L"x/install"}, [](Seen&) {}},
        {{L"/output_progress"}, [](Seen& e) { e.outputProgress = 1; }},
        {{L"/output_progress:SetupProgress42"}, [](Seen& e) { e.outputProgress = 1; e.progressName = L"SetupProgress42"; }},
        {{L"/app_from:winstore"}, [](Seen& e) { e.appFrom = L"winstore"; e.fromStore = true; }},
        {{L"/app_from:WinStore"}, [](Seen& e) { e.appFrom = L"WinStore"; }},
        {{L"--/app_from:web"}, [](Seen& e) { e.appFrom = L"web"; }},      // contained anywhere
        {{L"/option:a:b", L"/option:", L"/option", L"/source::"}, [](Seen&) {}},
        {{L"/source:mail"}, [](Seen& e) { e.source = L"mail"; }},
        // Refused values leave the last one stored.
        {{L"/source:mail", L"/source:a:b", L"/source::"}, [](Seen& e) { e.source = L"mail"; }},
        {{L"/option:abc", L"/option:def"}, [](Seen& e) { e.option = L"def"; }},
        {{L"/install_path:D:\\Apps"}, [](Seen& e) { e.installPath = L":D:\\Apps"; }},
        {{L"/install_pathD:\\Apps"}, [](Seen& e) { e.installPath = L"D:\\Apps"; }},
        {{L"/fileD:\\nowhere\\uninstall.exe"}, [](Seen&) {}},
    };
    for (const Case& c : cases)
    {
        g_SetupOptions = SetupOptions();
        Parse(c.args);
        Seen expected;
        c.expect(expected);
        std::wstring strWhat;
        for (const std::wstring& a : c.args)
            strWhat += a + L" ";
        ExpectSame(Seen::Now(), expected, strWhat);
    }
}

TEST_F(SetupOptionsTest, FileSwitchTakesAnExistingPathOnly)
{
    Parse({L"/install", L"/file" + m_strExisting});
    EXPECT_EQ(std::wstring(GetSetupFilePath()), m_strExisting);

    g_SetupOptions = SetupOptions();
    DeleteFileW(m_strExisting.c_str());
    Parse({L"/install", L"/file" + m_strExisting});
    EXPECT_EQ(std::wstring(GetSetupFilePath()), kProgram);
}

// However the caller writes the path, the setup file is the one full form
// of it: every file beside it, and every comparison, goes by that form.
TEST_F(SetupOptionsTest, FileSwitchTakesThePathInItsFullForm)
{
    const size_t nCut = m_strExisting.find_last_of(L'\\');
    const std::wstring strFolder = m_strExisting.substr(0, nCut);
    const std::wstring strName = m_strExisting.substr(nCut + 1);
    const std::wstring strLast = strFolder.substr(strFolder.find_last_of(L'\\') + 1);
    std::wstring strPadded = strFolder;
    while (strPadded.size() + strName.size() < 250)
        strPadded += L"\\..\\" + strLast;
    std::wstring strSlashes = m_strExisting;
    for (wchar_t& ch : strSlashes)
        ch = ch == L'\\' ? L'/' : ch;

    struct Case { std::wstring value; const char* name; };
    const Case cases[] = {
        {strPadded + L"\\" + strName, "padded with ..\\"},
        {strFolder + L"\\.\\\\" + strName, "a . and a doubled separator"},
        {m_strExisting + L". .", "trailing dots and blanks"},
        {strSlashes, "forward slashes"},
    };
    for (const Case& c : cases)
    {
        g_SetupOptions = SetupOptions();
        Parse({L"/uninstall", L"/file" + c.value});
        EXPECT_EQ(std::wstring(GetSetupFilePath()), m_strExisting) << c.name;
        EXPECT_EQ(GetFileArguments(), std::vector<std::wstring>{m_strExisting}) << c.name;
    }

    // A name whose full form does not fit is no setup file.
    g_SetupOptions = SetupOptions();
    const std::wstring strRelative(250, L'r');
    Parse({L"/uninstall", L"/file" + strRelative});
    EXPECT_EQ(std::wstring(GetSetupFilePath()), kProgram);
    EXPECT_EQ(GetFileArguments(), std::vector<std::wstring>{strRelative});
    EXPECT_TRUE(Logged("Command line value of /file has no full form"));
}

TEST_F(SetupOptionsTest, ProgramPathTakesPartInTheMatching)
{
    // A relative program path (no drive colon) with a switch in it.
    ParseCommandLineArgs({L"dl\\x/option:fromname\\setup.exe"});
    EXPECT_EQ(GetOptionValue(), L"fromname\\setup.exe");
    EXPECT_EQ(GetSetupMode(), SetupMode::Relaunch);
}

TEST_F(SetupOptionsTest, OnlySomeFieldsAreResetByASecondParse)
{
    Parse({L"/silent", L"/no_add_plan", L"/start_mode_online", L"/option:x", L"/install_pathC:\\p",
           L"/output_progress:m", L"/runapp", L"/no_desktop", L"/install"});
    Parse({});
    Seen expected;
    expected.addPlan = 0;
    expected.startOnline = 1;
    expected.option = L"x";
    expected.installPath = L"C:\\p";
    expected.progressName = L"m";
    ExpectSame(Seen::Now(), expected, L"second parse");
}

TEST_F(SetupOptionsTest, LogsTheJoinedCommandLineAndTheArgumentCount)
{
    Parse({L"/install", L"/silent"});
    ASSERT_GE(g_lines.size(), 2u);
    EXPECT_EQ(g_lines[g_lines.size() - 2], "Cmd Line :  C:\\setup\\setup.exe /install /silent");
    EXPECT_EQ(g_lines.back(), "Cmd Num : 3");

    g_lines.clear();
    Parse({});
    ASSERT_FALSE(g_lines.empty());
    EXPECT_EQ(g_lines.back(), "Cmd Num : 1");
}

TEST_F(SetupOptionsTest, ValuesOf260CharactersOrMoreAreRefusedAndLoggedButAnInstallFolderStaysForItsCheck)
{
    const std::wstring strLong259(259, L'a');
    const std::wstring strLong260(260, L'b');
    const std::wstring strHuge(5000, L'c');

    Parse({L"/install_path" + strLong259});
    EXPECT_EQ(GetInstallPathOption(), strLong259);
    EXPECT_FALSE(Logged("too long"));

    // A folder the caller named stays its choice, however long: the install
    // check refuses it, where dropping it would install into another folder.
    Parse({L"/install_path" + strLong260});
    EXPECT_EQ(GetInstallPathOption(), strLong260);
    EXPECT_TRUE(Logged("Command line value of /install_path is too long"));

    struct Case { std::wstring arg; const char* name; };
    const Case cases[] = {
        {L"/file" + strHuge, "/file"},
        {L"/file" + strLong260, "/file"},
        {L"/option:" + strHuge, "/option"},
        {L"/app_from:" + strLong260, "/app_from"},
        {L"/source:" + strLong260, "/source"},
        {L"/output_progress:" + strHuge, "/output_progress"},
    };
    for (const Case& c : cases)
    {
        g_SetupOptions = SetupOptions();
        g_lines.clear();
        Parse({L"/install", c.arg});
        const Seen now = Seen::Now();
        EXPECT_EQ(now.installPath, L"") << c.name;
        EXPECT_EQ(now.file, kProgram) << c.name;
        EXPECT_EQ(now.option, L"") << c.name;
        EXPECT_EQ(now.appFrom, L"") << c.name;
        EXPECT_EQ(now.source, L"") << c.name;
        EXPECT_EQ(now.progressName, L"") << c.name;
        EXPECT_EQ(now.mode, SetupMode::Install) << c.name;
        EXPECT_TRUE(Logged(std::string("Command line value of ") + c.name + " is too long")) << c.name;
    }
}

TEST(SetupCommandLine, SplittingFollowsTheSystemRules)
{
    struct Case { const wchar_t* text; std::vector<std::wstring> args; };
    const Case cases[] = {
        {L"\"C:\\Program Files\\x\\setup.exe\" /install /silent",
         {L"C:\\Program Files\\x\\setup.exe", L"/install", L"/silent"}},
        // The relaunch's "/file" with a quoted path is one argument.
        {L"u.exe /uninstall /file\"C:\\Program Files\\R D\\uninstall.exe\" /silent",
         {L"u.exe", L"/uninstall", L"/fileC:\\Program Files\\R D\\uninstall.exe", L"/silent"}},
        {L"u.exe \"/install_pathC:\\My Apps\\\\\" /x", {L"u.exe", L"/install_pathC:\\My Apps\\", L"/x"}},
        {L"u.exe  a\tb", {L"u.exe", L"a", L"b"}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(SplitCommandLine(c.text), c.args);
    }
}

TEST(SetupCommandLine, CommandArgsOfTheProcessLeaveOutTheProgram)
{
    const std::vector<std::wstring> vecAll = SplitCommandLine(GetCommandLineW());
    const std::vector<std::wstring> vecArgs = GetCommandArgs();
    ASSERT_FALSE(vecAll.empty());
    EXPECT_EQ(vecArgs, std::vector<std::wstring>(vecAll.begin() + 1, vecAll.end()));
}
