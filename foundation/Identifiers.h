#pragma once
// Identifiers: GUID text, random id and a random draw.

#include <string>

// A new GUID as 32 upper-case hex digits, no braces or dashes.
std::string CreateGuidString();
// True with the given chance in percent (logged).
bool RandomChance(int nPercent);
