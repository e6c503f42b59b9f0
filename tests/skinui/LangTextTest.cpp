// UI texts: the language chosen for each language id, the English fallback,
// the product name, the tables' special rows, the widths, and lookups from
// many threads.
#include "foundation/Log.h"
#include "skinui/LangTables.h"
#include "skinui/LangText.h"
#include "skinui/StaticCtrl.h"
#include "SkinTestSupport.h"
#include "support/LogRecorder.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cwchar>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

const wchar_t* const kProduct = L"Rillvane Dazad";

struct LanguageCase
{
    LANGID langId;
    const char* szCode;
    const char* szName;
    const wchar_t* szInstall;    // id 0
    const wchar_t* szUninstall;  // id 24
    int nWidth3;
    const char* szLog;
};

// One row per language the tables know, plus the ids that share a table.
const std::vector<LanguageCase> kLanguages = {
    {0x0409, "ENU", "English", L"Click to Install", L"Uninstall", 320, "Language is EN, id = 1033"},
    {0x0c0a, "ESP", "Spanish", L"Instalación", L"Desinstalar", 460, "Language is SPANISH(XiBanYa), id = 3082"},
    {0x0403, "ESP", "Spanish", L"Instalación", L"Desinstalar", 460, "Language is CATALA(XiBanYa), id = 1027"},
    {0x0804, "CHS", "Chinese(Simplified)", L"快速安装", L"卸载", 170, "Language is CHS(JianTi), id = 2052"},
    {0x0404, "CHT", "Chinese(Traditional)", L"快速安裝", L"解除安裝", 170, "Language is ZH(FanTi), id = 1028"},
    {0x0c04, "CHT", "Chinese(Traditional)", L"快速安裝", L"解除安裝", 170, "Language is ZH(FanTi), id = 3076"},
    {0x1004, "CHT", "Chinese(Traditional)", L"快速安裝", L"解除安裝", 170, "Language is ZH(FanTi), id = 4100"},
    {0x0405, "CSY", "Czech", L"Klikněte pro instalaci", L"Odinstalovat", 360, "Language is CZ(JieKe), id = 1029"},
    {0x0407, "GER", "German", L"Installieren", L"Deinstallieren", 450, "Language is DE(DeGuo), id = 1031"},
    {0x040c, "FRA", "French", L"Cliquez pour installer", L"Désinstaller", 420, "Language is FR(FaGuo), id = 1036"},
    {0x040e, "HUN", "Hungarian", L"Kattintson a telepítéshez", L"Eltávolítás", 410, "Language is HU(XiongYaLi), id = 1038"},
    {0x0410, "ITA", "Italian", L"Fai clic per installare", L"Disinstalla", 480, "Language is IT(YiDaLi), id = 1040"},
    {0x0411, "JPN", "Japanese", L"インストール", L"アンインストール", 295, "Language is JP(RiBen), id = 1041"},
    {0x0413, "NLD", "Dutch", L"Klik om te installeren", L"Verwijderen", 360, "Language is NL(HeLan), id = 1043"},
    {0x0414, "NOR", "Norwegian", L"Installering", L"Avinstaller", 360, "Language is NO(NuoWei), id = 1044"},
    {0x0415, "POL", "Polish", L"Kliknij, aby zainstalować", L"Odinstaluj", 300, "Language is PL(BoLan), id = 1045"},
    {0x0416, "BRA", "Portuguese", L"Instalação", L"Desinstalar", 470, "Language is PT(PuTaoYa), id = 1046"},
    {0x0419, "RUS", "Russian", L"Установка", L"Удалить", 400, "Language is RU(ErLuoSi), id = 1049"},
    {0x041d, "SVE", "Swedish", L"Klicka för att installera", L"Avinstallera", 320, "Language is SVE(RuiDian), id = 1053"},
    {0x0809, "ENU", "English", L"Click to Install", L"Uninstall", 320, "Language is EN, id = 2057"},
    {0x0418, "ENU", "English", L"Click to Install", L"Uninstall", 320, "Language is EN, id = 1048"},
};

// The row of the language id when the table has one, else the first row of
// the code.
const LanguageCase* FindCase(const std::string& strCode, const char* szLangId)
{
    for (const LanguageCase& c : kLanguages)
        if (szLangId && c.langId == std::atoi(szLangId))
            return &c;
    for (const LanguageCase& c : kLanguages)
        if (strCode == c.szCode)
            return &c;
    return nullptr;
}

using testsupport::LogRecorder;

bool Contains(const std::vector<std::string>& lines, const std::string& strLine)
{
    for (const std::string& s : lines)
        if (s == strLine)
            return true;
    return false;
}

} // namespace

TEST(LangText, EachLanguageIdChoosesItsTableCodeNameWidthsAndLogLine)
{
    for (const LanguageCase& c : kLanguages) {
        SCOPED_TRACE(c.szLog);
        LogRecorder log;
        EXPECT_EQ(SelectLanguage(kProduct, c.langId), 1);
        EXPECT_EQ(GetLanguageCode(), c.szCode);
        EXPECT_EQ(GetLanguageName(), c.szName);
        EXPECT_STREQ(GetLangText(E_Text_ClickToInstall), c.szInstall);
        EXPECT_STREQ(GetLangText(E_Text_Uninstall), c.szUninstall);
        EXPECT_EQ(GetLanguageWidth(3), c.nWidth3);
        EXPECT_TRUE(Contains(log.Lines(), c.szLog));
    }
}

TEST(LangText, EveryTableFillsEveryIdAndKeepsThePlaceholders)
{
    for (const LanguageCase& c : kLanguages) {
        SCOPED_TRACE(c.szCode);
        SelectLanguage(kProduct, c.langId);
        for (int id = 0; id < E_Text_Count; ++id) {
            const std::wstring text = GetLangText(id), english = GetEnglishText(id);
            EXPECT_NE(text, L"UnKnow") << id;
            EXPECT_EQ(text.find(L"__PRODUCT_NAME__"), std::wstring::npos) << id;
            EXPECT_EQ(text.find(L"XXX") != std::wstring::npos, english.find(L"XXX") != std::wstring::npos) << id;
            EXPECT_EQ(text.find(kProduct) != std::wstring::npos, english.find(kProduct) != std::wstring::npos) << id;
        }
    }
}

TEST(LangText, NorwegianShowsTheRowsItLacksInEnglish)
{
    SelectLanguage(kProduct, 0x0414);
    const std::set<int> lacking = {29, 30, 54, 57, 58, 59, 75, 76, 80};
    for (int id : lacking)
        EXPECT_STREQ(GetLangText(id), GetEnglishText(id)) << id;
    int nTranslated = 0;
    for (int id = 0; id < E_Text_Count; ++id)
        if (!lacking.count(id) && std::wcscmp(GetLangText(id), GetEnglishText(id)) != 0)
            ++nTranslated;
    EXPECT_GT(nTranslated, 70);
    EXPECT_STREQ(GetLangText(0), L"Installering");
}

TEST(LangText, PortugueseRepeatedRowsLetTheLaterOneWin)
{
    SelectLanguage(kProduct, 0x0416);
    EXPECT_STREQ(GetLangText(43),
                 L"Você precisa reiniciar o seu computador para instalar a nova versão. Deseja realmente continuar?");
    EXPECT_STRNE(GetLangText(44), GetEnglishText(44));
    EXPECT_STREQ(GetLangText(91), GetEnglishText(91));
    EXPECT_STREQ(GetLangText(22), GetEnglishText(22));
}

TEST(LangText, TheEarlierSpanishTableKeepsTheLaterTextsInEnglish)
{
    const std::set<int> stillEnglish = {21, 52, 53, 54, 56};
    std::map<int, const wchar_t*> english;
    for (int i = 0; i < g_nLangTableEnglishRows; ++i)
        english[g_LangTableEnglish[i].nTextId] = g_LangTableEnglish[i].szText;
    ASSERT_EQ(static_cast<int>(g_LangTableSpanishEarlier.size()), g_nLangTableSpanishRows);
    for (int i = 0; i < g_nLangTableSpanishRows; ++i) {
        const LangTextEntry& earlier = g_LangTableSpanishEarlier[i];
        const LangTextEntry& current = g_LangTableSpanish[i];
        ASSERT_EQ(earlier.nTextId, current.nTextId);
        if (stillEnglish.count(earlier.nTextId))
            EXPECT_STREQ(earlier.szText, english[earlier.nTextId]) << earlier.nTextId;
        else
            EXPECT_STREQ(earlier.szText, current.szText) << earlier.nTextId;
    }
    // Those rows are translated in the current table ("official" reads the
    // same in both).
    for (int id : {21, 52, 53, 54})
        EXPECT_STRNE(english[id], std::find_if(g_LangTableSpanish, g_LangTableSpanish + g_nLangTableSpanishRows,
                                               [id](const LangTextEntry& e) { return e.nTextId == id; })->szText);
}

TEST(LangText, TheProductNameIsFilledInAndTheFirstNameGivenStays)
{
    SelectLanguage(kProduct, 0x0409);
    EXPECT_STREQ(GetLangText(E_Text_StartProduct), L"Start Rillvane Dazad");
    EXPECT_STREQ(GetLangText(E_Text_ConfirmRemoveProduct), L"Are you sure you want to remove Rillvane Dazad?");
    EXPECT_STREQ(GetLangText(E_Text_AutoStartCountdown), L"Installation will start automatically in XXX seconds.");
    SelectLanguage(L"Another Name", 0x0407);
    EXPECT_STREQ(GetLangText(E_Text_StartProduct), L"Rillvane Dazad starten");
    EXPECT_STREQ(GetEnglishText(E_Text_StartProduct), L"Start Rillvane Dazad");
    SelectLanguage(nullptr, 0x0409);
    EXPECT_EQ(GetTextProductName(), kProduct);
}

TEST(LangText, UnknownIdsAndWidthIndexesGiveTheirFallbacks)
{
    SelectLanguage(kProduct, 0x0407);
    for (int id : {93, -1, 1000}) {
        EXPECT_STREQ(GetLangText(id), L"UnKnow") << id;
        EXPECT_STREQ(GetEnglishText(id), L"UnKnow") << id;
    }
    EXPECT_EQ(GetLanguageWidth(6), 0);
    EXPECT_EQ(GetLanguageWidth(-1), 0);
    EXPECT_EQ(GetLanguageWidth(0), 105);
    EXPECT_EQ(GetLanguageWidth(5), 180);
}

TEST(LangText, AReturnedTextStaysValidWhenTheLanguageChanges)
{
    SelectLanguage(kProduct, 0x0407);
    const wchar_t* pGerman = GetLangText(E_Text_Uninstall);
    SelectLanguage(kProduct, 0x040c);
    const wchar_t* pFrench = GetLangText(E_Text_Uninstall);
    EXPECT_STREQ(pFrench, L"Désinstaller");
    EXPECT_STREQ(pGerman, L"Deinstallieren");
    EXPECT_EQ(GetLangText(E_Text_Uninstall), pFrench) << "the same text is handed out once";
}

TEST(LangText, LookupsFromManyThreadsWhileTheLanguageChanges)
{
    std::map<int, std::set<std::wstring>> allowed;
    for (LANGID id : {0x0407, 0x040c}) {
        SelectLanguage(kProduct, id);
        for (int t = 0; t < E_Text_Count; ++t) {
            allowed[t].insert(GetLangText(t));
            allowed[t].insert(GetEnglishText(t));
        }
    }
    std::atomic<bool> bStop{false};
    std::atomic<int> nBad{0};
    std::vector<std::pair<int, const wchar_t*>> handedOut[6];
    std::vector<std::thread> threads;
    for (int n = 0; n < 6; ++n)
        threads.emplace_back([&, n] {
            for (int i = 0; !bStop; ++i) {
                const int id = (i * 7 + n) % E_Text_Count;
                const wchar_t* p = (i % 3) ? GetLangText(id) : GetEnglishText(id);
                if (!allowed[id].count(p))
                    ++nBad;
                if (i % 50 == 0)
                    handedOut[n].push_back({id, p});
            }
        });
    for (int i = 0; i < 200; ++i)
        SelectLanguage(kProduct, i % 2 ? 0x0407 : 0x040c);
    bStop = true;
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(nBad, 0);
    for (auto& list : handedOut)
        for (auto& [id, p] : list)
            EXPECT_TRUE(allowed[id].count(p)) << "a handed-out text changed: id " << id;
}

namespace {

// What a process that chose no language sees, one lookup a line, as the
// child below reports it.
const char kFreshProcessReport[] =
    "GetLangText(0)=UnKnow\n"
    "GetEnglishText(0)=UnKnow\n"
    "GetLanguageWidth(0)=0\n"
    "GetLanguageCode()=\n"
    "GetLanguageName()=\n"
    "GetTextProductName()=Demo\n";

std::string Utf8(const std::wstring& strText)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, strText.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string strOut(n > 0 ? n - 1 : 0, '\0');
    if (n > 1)
        WideCharToMultiByte(CP_UTF8, 0, strText.c_str(), -1, &strOut[0], n, nullptr, nullptr);
    return strOut;
}

std::string ReadFileText(const std::wstring& strPath)
{
    HANDLE hFile = CreateFileW(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return "(no report)";
    std::string strText;
    char buffer[1024];
    DWORD dwRead = 0;
    while (ReadFile(hFile, buffer, sizeof(buffer), &dwRead, nullptr) && dwRead > 0)
        strText.append(buffer, dwRead);
    CloseHandle(hFile);
    return strText;
}

} // namespace

// Runs this executable again with one filter, so that the lookups happen in
// a process where no language was chosen yet.  The child writes what it saw
// into a file that this test reads: its exit code alone would not tell a
// child that looked from one that skipped or matched no test.
TEST(LangText, BeforeAnyChoiceEveryLookupIsUnknown)
{
    wchar_t szTemp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, szTemp);
    const std::wstring strReport =
        std::wstring(szTemp) + L"skinui-fresh-process-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    DeleteFileW(strReport.c_str());

    wchar_t szExe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, szExe, MAX_PATH);
    std::wstring strCommand = L"\"" + std::wstring(szExe) + L"\" --gtest_filter=LangTextFreshProcess.*";
    SetEnvironmentVariableW(L"SKINUI_FRESH_PROCESS", strReport.c_str());
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    const BOOL bStarted =
        CreateProcessW(nullptr, &strCommand[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableW(L"SKINUI_FRESH_PROCESS", nullptr);
    ASSERT_TRUE(bStarted);
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, testsupport::kHangGuardMs), WAIT_OBJECT_0);
    DWORD dwExit = 1;
    GetExitCodeProcess(pi.hProcess, &dwExit);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(dwExit, 0u);
    EXPECT_EQ(ReadFileText(strReport), kFreshProcessReport);
    DeleteFileW(strReport.c_str());
}

// The child's side: reports the lookups into the file the parent named.
TEST(LangTextFreshProcess, NothingIsChosen)
{
    wchar_t szReport[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"SKINUI_FRESH_PROCESS", szReport, MAX_PATH))
        GTEST_SKIP() << "runs in the child process of BeforeAnyChoiceEveryLookupIsUnknown";
    std::string strReport;
    strReport += "GetLangText(0)=" + Utf8(GetLangText(0)) + "\n";
    strReport += "GetEnglishText(0)=" + Utf8(GetEnglishText(0)) + "\n";
    strReport += "GetLanguageWidth(0)=" + std::to_string(GetLanguageWidth(0)) + "\n";
    strReport += "GetLanguageCode()=" + std::string(GetLanguageCode()) + "\n";
    strReport += "GetLanguageName()=" + std::string(GetLanguageName()) + "\n";
    strReport += "GetTextProductName()=" + Utf8(GetTextProductName()) + "\n";
    HANDLE hFile = CreateFileW(szReport, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
    DWORD dwWritten = 0;
    WriteFile(hFile, strReport.data(), static_cast<DWORD>(strReport.size()), &dwWritten, nullptr);
    CloseHandle(hFile);
    EXPECT_EQ(dwWritten, strReport.size());
}

// The language chosen from the machine's own settings.  The end-to-end test
// of the language choice runs this with the system language set through the
// environment (SKINUI_EXPECT_LANG holds the code it must give, and
// SKINUI_EXPECT_LANGID the id it must log); without it the test is skipped.
TEST(SystemLanguage, FollowsTheMachinesLanguageOrTheDebugOverride)
{
    const char* szExpected = std::getenv("SKINUI_EXPECT_LANG");
    if (!szExpected)
        GTEST_SKIP() << "run by the end-to-end language test";
    const char* szLangId = std::getenv("SKINUI_EXPECT_LANGID");
    const LanguageCase* pCase = FindCase(szExpected, szLangId);
    ASSERT_NE(pCase, nullptr) << szExpected;
    ASSERT_STREQ(pCase->szCode, szExpected);

    LogRecorder log;
    SelectLanguage(kProduct, 0);
    EXPECT_EQ(GetLanguageCode(), szExpected);
    EXPECT_STREQ(GetLangText(E_Text_ClickToInstall), pCase->szInstall);
    EXPECT_NE(std::wstring(GetLangText(E_Text_StartProduct)).find(kProduct), std::wstring::npos);
    if (szLangId) {
        const std::string strLog = std::string(pCase->szLog);
        const std::string strExpected = strLog.substr(0, strLog.rfind(' ') + 1) + szLangId;
        EXPECT_TRUE(Contains(log.Lines(), strExpected)) << strExpected;
    }

    // Japanese layout follows the system, not the chosen language.
    const bool bJapaneseSystem = (GetSystemDefaultLangID() & 0x3ff) == LANG_JAPANESE;
    EXPECT_EQ(IsJapaneseSystem(), bJapaneseSystem);

    // Chinese and Japanese systems wrap labels per character even with blanks.
    skintest::DibCanvas canvas(10, 10);
    skintest::ExactFont font(16, L"Tahoma", FW_NORMAL);
    HGDIOBJ hOld = SelectObject(canvas.Dc(), font);
    SIZE size = {};
    GetTextExtentPoint32W(canvas.Dc(), L"ab c", 4, &size);
    StaticCtrl label(nullptr, 0, 0, 100, 20);
    label.SetText(L"ab cd ef");
    label.MeasureLines(canvas.Dc(), size.cx);
    SelectObject(canvas.Dc(), hOld);
    const LANGID primary = GetSystemDefaultLangID() & 0x3ff;
    const bool bPerCharacter = primary == LANG_CHINESE || primary == LANG_JAPANESE;
    // Per character: "ab c", "d ef"; per word: "ab", " cd", " ef".
    EXPECT_EQ(label.GetLineWidths().size(), bPerCharacter ? 2u : 3u);
}
