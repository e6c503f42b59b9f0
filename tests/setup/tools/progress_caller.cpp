// Test-only caller of setup.exe: creates a named file mapping, starts the
// setup with "/output_progress:<name>" and the given arguments, and prints
// every progress text it reads from the mapping while the setup runs.
//
//   progress_caller.exe <mapping name> <setup.exe> [setup arguments...]
//
// Output: one "read:<text>" line per change, then "exit:<code>".

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr DWORD kMappingBytes = 4096;
constexpr DWORD kPollMs = 2;
constexpr DWORD kRunLimitMs = 10 * 60 * 1000;

std::wstring Quote(const std::wstring& arg)
{
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos)
        return arg;
    std::wstring quoted = L"\"";
    for (wchar_t c : arg) {
        if (c == L'"')
            quoted += L'\\';
        quoted += c;
    }
    return quoted + L"\"";
}

// The text at the start of the view, read the way a careful caller reads a
// text that another process replaces in place: the first 8 bytes at once.
std::string ReadText(const unsigned char* view)
{
    char copy[16] = {};
    const LONG64 word = InterlockedCompareExchange64(
        reinterpret_cast<volatile LONG64*>(const_cast<unsigned char*>(view)), 0, 0);
    std::memcpy(copy, &word, 8);
    copy[8] = static_cast<char>(reinterpret_cast<const volatile unsigned char*>(view)[8]);
    copy[15] = 0;
    return copy;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: progress_caller <mapping name> <setup.exe> [arguments...]\n");
        return 2;
    }
    const std::wstring name = argv[1];
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kMappingBytes,
                                        name.c_str());
    if (!mapping) {
        std::fprintf(stderr, "CreateFileMapping failed: %lu\n", GetLastError());
        return 3;
    }
    const auto* view = static_cast<const unsigned char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));

    std::wstring command = Quote(argv[2]);
    for (int i = 3; i < argc; ++i)
        command += L" " + Quote(argv[i]);
    command += L" /output_progress:" + name;

    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "CreateProcess failed: %lu\n", GetLastError());
        return 4;
    }
    CloseHandle(process.hThread);

    std::string last;
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        const DWORD wait = WaitForSingleObject(process.hProcess, kPollMs);
        const std::string text = ReadText(view);
        if (text != last) {
            std::printf("read:%s\n", text.c_str());
            std::fflush(stdout);
            last = text;
        }
        if (wait == WAIT_OBJECT_0)
            break;
        if (GetTickCount64() - start > kRunLimitMs) {
            std::printf("timeout\n");
            TerminateProcess(process.hProcess, 1);
            break;
        }
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    std::printf("exit:%lu\n", exitCode);
    CloseHandle(process.hProcess);
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    return 0;
}
