#pragma once
// Switches of the debug ini file "OrvoDebugConfig.ini" in the user's
// Documents folder.

// True only when the file exists and [szSection] szKey is exactly 1.
bool ReadDebugIniFlag(const wchar_t* szSection, const wchar_t* szKey);
// [root] test_token_from_cookies.
bool IsTestTokenFromCookies();
