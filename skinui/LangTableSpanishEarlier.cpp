// An earlier Spanish table: the current rows, with the texts that were
// translated later still in English.  Built at start-up; no language
// selects it.
#include <vector>

#include "skinui/LangTables.h"

namespace {

const int kStillEnglishIds[] = {E_Text_Installing, E_Text_Launch, E_Text_AutoStartCountdown, E_Text_DownloadingSetup,
                                E_Text_Official};

const wchar_t* EnglishText(int nId)
{
    for (int i = 0; i < g_nLangTableEnglishRows; ++i) {
        if (g_LangTableEnglish[i].nTextId == nId)
            return g_LangTableEnglish[i].szText;
    }
    return nullptr;
}

std::vector<LangTextEntry> BuildEarlierSpanish()
{
    std::vector<LangTextEntry> rows(g_LangTableSpanish, g_LangTableSpanish + g_nLangTableSpanishRows);
    for (LangTextEntry& row : rows) {
        for (int nId : kStillEnglishIds) {
            if (row.nTextId == nId)
                row.szText = EnglishText(nId);
        }
    }
    return rows;
}

}  // namespace

const std::vector<LangTextEntry> g_LangTableSpanishEarlier = BuildEarlierSpanish();
