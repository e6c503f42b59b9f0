#pragma once
// The built-in language tables (one source file each).

#include <vector>

#include "skinui/LangText.h"

extern const LangTextEntry g_LangTableEnglish[];
extern const int g_nLangTableEnglishRows;
extern const LangTextEntry g_LangTableSpanish[];
extern const int g_nLangTableSpanishRows;
extern const LangTextEntry g_LangTableChineseSimplified[];
extern const int g_nLangTableChineseSimplifiedRows;
extern const LangTextEntry g_LangTableChineseTraditional[];
extern const int g_nLangTableChineseTraditionalRows;
extern const LangTextEntry g_LangTableCzech[];
extern const int g_nLangTableCzechRows;
extern const LangTextEntry g_LangTableGerman[];
extern const int g_nLangTableGermanRows;
extern const LangTextEntry g_LangTableFrench[];
extern const int g_nLangTableFrenchRows;
extern const LangTextEntry g_LangTableHungarian[];
extern const int g_nLangTableHungarianRows;
extern const LangTextEntry g_LangTableItalian[];
extern const int g_nLangTableItalianRows;
extern const LangTextEntry g_LangTableJapanese[];
extern const int g_nLangTableJapaneseRows;
extern const LangTextEntry g_LangTableDutch[];
extern const int g_nLangTableDutchRows;
extern const LangTextEntry g_LangTableNorwegian[];
extern const int g_nLangTableNorwegianRows;
extern const LangTextEntry g_LangTablePolish[];
extern const int g_nLangTablePolishRows;
extern const LangTextEntry g_LangTablePortuguese[];
extern const int g_nLangTablePortugueseRows;
extern const LangTextEntry g_LangTableRussian[];
extern const int g_nLangTableRussianRows;
extern const LangTextEntry g_LangTableSwedish[];
extern const int g_nLangTableSwedishRows;
// An earlier Spanish table, built at start-up and never selected.
extern const std::vector<LangTextEntry> g_LangTableSpanishEarlier;
