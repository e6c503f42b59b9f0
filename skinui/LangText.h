#pragma once
#include <windows.h>

#include <string>

#include "skinui/LangTextId.h"

// UI texts by id in the language chosen once from the system settings.
// English is loaded first, so an id that the chosen language lacks shows in
// English.  Texts may hold "__PRODUCT_NAME__", replaced here by the product
// name, and "XXX", which GetLangTextWithSeconds replaces with a number of
// seconds.
//
// The lookups are safe from any thread; a returned pointer stays valid for
// the rest of the process.

// One row of a language table.
struct LangTextEntry
{
    int nTextId;
    const wchar_t* szText;
};

// Chooses the language: langId, or the system's default language when its
// low 16 bits are 0, or the "setup_test_language" override of the debug ini
// file when that is nonzero.  The first product name given is kept for the
// life of the process.  Returns 1.
int SelectLanguage(const wchar_t* szProductName, LANGID langId);

// The chosen language's text with the product name filled in; "UnKnow" for
// an id it does not hold (and before any language was chosen).
const wchar_t* GetLangText(int nTextId);
// GetLangText's text with its "XXX" replaced by the number of seconds.
std::wstring GetLangTextWithSeconds(int nTextId, int nSeconds);
// The English text of an id, product name filled in; "UnKnow" when missing.
const wchar_t* GetEnglishText(int nTextId);

// "ENU", "GER", "CHS", ... of the chosen language (empty before the choice).
std::string GetLanguageCode();
// "English", "German", ... of the chosen language (empty before the choice).
std::string GetLanguageName();
// One of the chosen language's six layout widths (96-dpi pixels); 0 before
// the choice or for an index outside 0..5.
int GetLanguageWidth(int nIndex);
// The product name that the texts carry ("Demo" until one is given).
std::wstring GetTextProductName();

// The system's default language is Japanese (whatever language was chosen).
bool IsJapaneseSystem();

// Stores each row's text under its id over the current texts; later rows
// win, ids that the table lacks keep their text.  A null table does nothing.
void LoadLanguageTable(const LangTextEntry* pTable, int nRows);
