// The caller's file mapping that receives the install progress.  The caller
// creates the mapping and names it with "/output_progress:NAME"; the setup
// only opens it, writes "pos:<0..1000>" into it and lets go of it.

#include "setup/SetupDlg.h"
#include "setup/ProgressText.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/Log.h"
#include "foundation/TextConv.h"

namespace {
constexpr size_t kMaxReadBytes = 4095;
}

bool SetupDlg::OpenProgressMemory(std::wstring name)
{
    LogPrintf("Create Shared Memory fail! -- %s \n", WideToAnsi(name).c_str());
    if (hProgressMapping)
        return false;
    HANDLE mapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
    if (!mapping) {
        const DWORD error = GetLastError();
        LogPrintf("Create Shared Memory fail! ---1 %lu \n", error);
        SetLastError(error); // the caller logs it too
        return false;
    }
    pProgressView = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (!pProgressView) {
        const DWORD error = GetLastError();
        CloseHandle(mapping);
        LogPrintf("Create Shared Memory fail! ---2 %lu \n", error);
        SetLastError(error);
        return false;
    }
    // The view keeps the mapping alive; the handle is not needed any more.
    CloseHandle(mapping);
    return true;
}

void SetupDlg::WriteProgressMemory(std::string text)
{
    if (pProgressView)
        StoreProgressText(pProgressView, text);
}

std::string SetupDlg::ReadProgressMemory()
{
    if (!pProgressView)
        return std::string();
    const char* text = static_cast<const char*>(pProgressView);
    return std::string(text, strnlen(text, kMaxReadBytes));
}

void SetupDlg::OnProgressMemoryTick()
{
    // "<key>:<number>": split at every colon, empty pieces dropped; exactly
    // two pieces, the second starting with a decimal number.
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : ReadProgressMemory() + ":") {
        if (c != ':') {
            piece += c;
        } else if (!piece.empty()) {
            pieces.push_back(piece);
            piece.clear();
        }
    }
    if (pieces.size() != 2)
        return;
    const char* number = pieces[1].c_str();
    char* end = nullptr;
    const long long value = std::strtoll(number, &end, 10);
    if (end == number || value < 0 || value > 0xFFFFFFFFLL)
        return;
    OnInstallProgress(3, static_cast<unsigned>(value), 0);
}

void SetupDlg::CloseProgressMemory()
{
    if (pProgressView)
        UnmapViewOfFile(pProgressView);
    if (hProgressMapping)
        CloseHandle(hProgressMapping);
    pProgressView = nullptr;
    hProgressMapping = nullptr;
}
