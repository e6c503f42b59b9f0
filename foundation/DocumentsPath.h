#pragma once

#include <string>

// A path below the user's Documents folder: szSub appended (leading
// backslashes dropped), its folder chain created when bCreate is non-zero,
// then szFile appended when it is not null. Empty, with nothing created,
// when the Documents folder cannot be determined or a part does not fit in
// MAX_PATH. The chain is created only as far as no folder below Documents is
// a link (LinkFreeFolder); the path is returned all the same.
std::wstring MakeDocumentsPath(const wchar_t* szSub, const wchar_t* szFile, int bCreate);

// The common tail of the folder paths built below a shell folder: szSub
// appended to szPath (a MAX_PATH buffer) when not null, its folder chain
// created when bCreate is non-zero, then szFile appended when not null.
// Empty, with nothing created, when a part does not fit in MAX_PATH.
std::wstring AppendSubFolderAndFile(wchar_t* szPath, const wchar_t* szSub, const wchar_t* szFile, int bCreate);
