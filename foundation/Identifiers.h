#pragma once
// Identifiers: GUID text, random id and a random draw.

#include <string>

// A new GUID as 32 upper-case hex digits, no braces or dashes.
std::string CreateGuidString();
// Whether the text has the form CreateGuidString gives: 32 upper-case hex
// digits.
bool IsGuidString(const std::wstring& strText);
// 32 lower-case hex digits: the MD5 of 256 successive rand() values of the
// calling thread's generator (which this does not seed).
std::string CreateRandomId();
// True with the given chance in percent (logged).
bool RandomChance(int nPercent);
