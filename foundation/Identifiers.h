#pragma once
// Identifiers: GUID text, random id and a random draw.

#include <string>

// A new GUID as 32 upper-case hex digits, no braces or dashes.
std::string CreateGuidString();
// 32 lower-case hex digits: the MD5 of 256 successive rand() values of the
// calling thread's generator (which this does not seed).
std::string CreateRandomId();
// True with the given chance in percent (logged).
bool RandomChance(int nPercent);
