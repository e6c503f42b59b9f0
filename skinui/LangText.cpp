#include "skinui/LangText.h"

#include <list>
#include <map>
#include <mutex>

#include "foundation/DocumentsPath.h"
#include "foundation/Log.h"
#include "foundation/StringUtil.h"
#include "skinui/LangTables.h"

namespace {

struct LanguageWidths
{
    int nWidth[6];
};

struct LanguageInfo
{
    const char* szCode;
    const char* szName;
    const char* szLogFormat;
    const LangTextEntry* pTable;
    const int* pnRows;
    LanguageWidths widths;
};

const LanguageInfo kEnglish = {"ENU", "English", "Language is EN, id = %d", g_LangTableEnglish, &g_nLangTableEnglishRows, {{75, 165, 55, 320, 240, 180}}};
const LanguageInfo kCatalan = {"ESP", "Spanish", "Language is CATALA(XiBanYa), id = %d", g_LangTableSpanish, &g_nLangTableSpanishRows, {{80, 280, 80, 460, 180, 180}}};
const LanguageInfo kChineseSimplified = {"CHS", "Chinese(Simplified)", "Language is CHS(JianTi), id = %d", g_LangTableChineseSimplified, &g_nLangTableChineseSimplifiedRows, {{52, 95, 52, 170, 180, 180}}};
const LanguageInfo kChineseTraditional = {"CHT", "Chinese(Traditional)", "Language is ZH(FanTi), id = %d", g_LangTableChineseTraditional, &g_nLangTableChineseTraditionalRows, {{52, 95, 52, 170, 180, 180}}};
const LanguageInfo kCzech = {"CSY", "Czech", "Language is CZ(JieKe), id = %d", g_LangTableCzech, &g_nLangTableCzechRows, {{90, 270, 90, 360, 300, 180}}};
const LanguageInfo kGerman = {"GER", "German", "Language is DE(DeGuo), id = %d", g_LangTableGerman, &g_nLangTableGermanRows, {{105, 190, 105, 450, 180, 180}}};
const LanguageInfo kSpanish = {"ESP", "Spanish", "Language is SPANISH(XiBanYa), id = %d", g_LangTableSpanish, &g_nLangTableSpanishRows, {{80, 280, 80, 460, 180, 180}}};
const LanguageInfo kFrench = {"FRA", "French", "Language is FR(FaGuo), id = %d", g_LangTableFrench, &g_nLangTableFrenchRows, {{85, 220, 90, 420, 300, 180}}};
const LanguageInfo kHungarian = {"HUN", "Hungarian", "Language is HU(XiongYaLi), id = %d", g_LangTableHungarian, &g_nLangTableHungarianRows, {{100, 220, 110, 410, 180, 180}}};
const LanguageInfo kItalian = {"ITA", "Italian", "Language is IT(YiDaLi), id = %d", g_LangTableItalian, &g_nLangTableItalianRows, {{90, 270, 105, 480, 180, 180}}};
const LanguageInfo kJapanese = {"JPN", "Japanese", "Language is JP(RiBen), id = %d", g_LangTableJapanese, &g_nLangTableJapaneseRows, {{52, 165, 52, 295, 320, 180}}};
const LanguageInfo kDutch = {"NLD", "Dutch", "Language is NL(HeLan), id = %d", g_LangTableDutch, &g_nLangTableDutchRows, {{103, 260, 103, 360, 180, 180}}};
const LanguageInfo kNorwegian = {"NOR", "Norwegian", "Language is NO(NuoWei), id = %d", g_LangTableNorwegian, &g_nLangTableNorwegianRows, {{65, 130, 75, 360, 200, 180}}};
const LanguageInfo kPolish = {"POL", "Polish", "Language is PL(BoLan), id = %d", g_LangTablePolish, &g_nLangTablePolishRows, {{85, 260, 72, 300, 180, 180}}};
const LanguageInfo kPortuguese = {"BRA", "Portuguese", "Language is PT(PuTaoYa), id = %d", g_LangTablePortuguese, &g_nLangTablePortugueseRows, {{75, 230, 85, 470, 180, 180}}};
const LanguageInfo kRussian = {"RUS", "Russian", "Language is RU(ErLuoSi), id = %d", g_LangTableRussian, &g_nLangTableRussianRows, {{88, 360, 143, 400, 180, 180}}};
const LanguageInfo kSwedish = {"SVE", "Swedish", "Language is SVE(RuiDian), id = %d", g_LangTableSwedish, &g_nLangTableSwedishRows, {{93, 160, 70, 320, 180, 180}}};

const LanguageInfo& PickLanguage(LANGID langId)
{
    switch (langId & 0x3ff) {
    case LANG_CATALAN: return kCatalan;
    case LANG_CHINESE: return (langId >> 10) == SUBLANG_CHINESE_SIMPLIFIED ? kChineseSimplified : kChineseTraditional;
    case LANG_CZECH: return kCzech;
    case LANG_GERMAN: return kGerman;
    case LANG_SPANISH: return kSpanish;
    case LANG_FRENCH: return kFrench;
    case LANG_HUNGARIAN: return kHungarian;
    case LANG_ITALIAN: return kItalian;
    case LANG_JAPANESE: return kJapanese;
    case LANG_DUTCH: return kDutch;
    case LANG_NORWEGIAN: return kNorwegian;
    case LANG_POLISH: return kPolish;
    case LANG_PORTUGUESE: return kPortuguese;
    case LANG_RUSSIAN: return kRussian;
    case LANG_SWEDISH: return kSwedish;
    default: return kEnglish;
    }
}

const wchar_t* const kUnknownText = L"UnKnow";

// The UI thread, the repaint threads and the workers look texts up at once:
// everything below is guarded by one lock.  Texts handed out live in the
// pools, which only grow, so a returned pointer stays valid even when the
// same id later yields another text.
std::mutex g_mtxTexts;
std::map<int, const wchar_t*> g_CurLangTexts;
std::map<int, const wchar_t*> g_EnglishTexts;
const LanguageWidths* g_CurLangWidths = nullptr;
std::string g_LangName;
std::string g_LangCode;
std::wstring g_strProductNameCopy;
bool g_bProductNameKept = false;
const wchar_t* g_TextProductName = L"Demo";

struct TextCache
{
    std::map<int, const std::wstring*> mapById;
    std::list<std::wstring> pool;
};
TextCache g_CurLangCache;
TextCache g_EnglishCache;

const wchar_t* LookUpLocked(const std::map<int, const wchar_t*>& mapTexts, TextCache& cache, int nTextId)
{
    auto it = mapTexts.find(nTextId);
    if (it == mapTexts.end())
        return kUnknownText;
    std::wstring strText = it->second;
    ReplaceAllWide(strText, L"__PRODUCT_NAME__", g_TextProductName);
    auto itCached = cache.mapById.find(nTextId);
    if (itCached != cache.mapById.end() && *itCached->second == strText)
        return itCached->second->c_str();
    cache.pool.push_back(std::move(strText));
    cache.mapById[nTextId] = &cache.pool.back();
    return cache.pool.back().c_str();
}

void LoadTableLocked(std::map<int, const wchar_t*>& mapTexts, const LangTextEntry* pTable, int nRows)
{
    if (!pTable)
        return;
    for (int i = 0; i < nRows; ++i)
        mapTexts[pTable[i].nTextId] = pTable[i].szText;
}

// The "setup_test_language" override of the debug ini file, 0 when absent.
LANGID ReadLanguageOverride()
{
    const std::wstring strIni = MakeDocumentsPath(L"", L"OrvoDebugConfig.ini", 0);
    if (strIni.empty() || GetFileAttributesW(strIni.c_str()) == INVALID_FILE_ATTRIBUTES)
        return 0;
    return static_cast<LANGID>(GetPrivateProfileIntW(L"root", L"setup_test_language", 0, strIni.c_str()));
}

} // namespace

void LoadLanguageTable(const LangTextEntry* pTable, int nRows)
{
    std::lock_guard<std::mutex> lock(g_mtxTexts);
    LoadTableLocked(g_CurLangTexts, pTable, nRows);
}

int SelectLanguage(const wchar_t* szProductName, LANGID langId)
{
    if (langId == 0)
        langId = GetSystemDefaultLangID();
    if (LANGID overrideId = ReadLanguageOverride())
        langId = overrideId;
    const LanguageInfo& language = PickLanguage(langId);
    LogPrintf(language.szLogFormat, static_cast<int>(langId));

    std::lock_guard<std::mutex> lock(g_mtxTexts);
    if (szProductName && !g_bProductNameKept) {
        g_strProductNameCopy = szProductName;
        g_TextProductName = g_strProductNameCopy.c_str();
        g_bProductNameKept = true;
    }
    LoadTableLocked(g_CurLangTexts, g_LangTableEnglish, g_nLangTableEnglishRows);
    LoadTableLocked(g_EnglishTexts, g_LangTableEnglish, g_nLangTableEnglishRows);
    LoadTableLocked(g_CurLangTexts, language.pTable, *language.pnRows);
    g_CurLangWidths = &language.widths;
    g_LangName = language.szName;
    g_LangCode = language.szCode;
    return 1;
}

const wchar_t* GetLangText(int nTextId)
{
    std::lock_guard<std::mutex> lock(g_mtxTexts);
    return LookUpLocked(g_CurLangTexts, g_CurLangCache, nTextId);
}

const wchar_t* GetEnglishText(int nTextId)
{
    std::lock_guard<std::mutex> lock(g_mtxTexts);
    return LookUpLocked(g_EnglishTexts, g_EnglishCache, nTextId);
}

std::wstring GetLangTextWithSeconds(int nTextId, int nSeconds)
{
    wchar_t szNumber[16] = {};
    wsprintfW(szNumber, L"%d", nSeconds);
    std::wstring strText = GetLangText(nTextId);
    ReplaceAllWide(strText, L"XXX", szNumber);
    return strText;
}

std::string GetLanguageCode()
{
    std::lock_guard<std::mutex> lock(g_mtxTexts);
    return g_LangCode;
}

std::string GetLanguageName()
{
    std::lock_guard<std::mutex> lock(g_mtxTexts);
    return g_LangName;
}

int GetLanguageWidth(int nIndex)
{
    std::lock_guard<std::mutex> lock(g_mtxTexts);
    if (!g_CurLangWidths || nIndex < 0 || nIndex > 5)
        return 0;
    return g_CurLangWidths->nWidth[nIndex];
}

std::wstring GetTextProductName()
{
    std::lock_guard<std::mutex> lock(g_mtxTexts);
    return g_TextProductName;
}

bool IsJapaneseSystem()
{
    return (GetSystemDefaultLangID() & 0x3ff) == LANG_JAPANESE;
}
