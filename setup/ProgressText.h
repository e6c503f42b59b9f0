#pragma once

// The progress text a caller reads from its file mapping: "pos:" and the
// install progress in tenths of a percent.

#include <string>

constexpr int kProgressMin = 0;
constexpr int kProgressMax = 1000;

// Progress limited to what a caller may be given (0 to 1000).
int ClampProgress(long long progress);

// "pos:" followed by the clamped progress in decimal.
std::string MakeProgressText(long long progress);

// Replaces the NUL-terminated text at the start of a mapped view so that a
// concurrent reader sees either the old or the new text, never a mix, as
// long as both fit in 9 bytes; the bytes after the new NUL stay as they were.
void StoreProgressText(void* view, const std::string& text);
