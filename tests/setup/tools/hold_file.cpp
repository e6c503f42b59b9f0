// Test-only stand-in for another program that keeps a file open: opens it
// without FILE_SHARE_DELETE (so nobody can delete it), creates the ready
// marker and holds the file until the release marker appears.  Given a
// folder, it holds that folder as its current folder instead (so nobody can
// remove the folder, while its files can go).
//
//   hold_file.exe <file or folder> <ready marker> <release marker> [max seconds]
//
// The time limit (600 s unless given) only keeps a holder whose test died
// from running forever: it is far beyond any run a test holds the file for.
// Exit code 0 after the release (or the time limit), 1 when the file could
// not be opened or the folder not entered.

#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

// Owns one file handle.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : m_handle(handle) {}
    ~FileHandle()
    {
        if (IsValid())
            CloseHandle(m_handle);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    bool IsValid() const { return m_handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_handle;
};

bool Exists(const wchar_t* path)
{
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: hold_file <file or folder> <ready marker> <release marker> [max seconds]\n");
        return 2;
    }
    const DWORD maxMs = (argc > 4 ? std::wcstoul(argv[4], nullptr, 10) : 600) * 1000;
    const DWORD attributes = GetFileAttributesW(argv[1]);
    const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (folder && !SetCurrentDirectoryW(argv[1])) {
        std::fprintf(stderr, "cannot enter the folder: %lu\n", GetLastError());
        return 1;
    }
    FileHandle held(folder ? INVALID_HANDLE_VALUE
                           : CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!folder && !held.IsValid()) {
        std::fprintf(stderr, "cannot open the file: %lu\n", GetLastError());
        return 1;
    }
    if (!FileHandle(CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr))
             .IsValid()) {
        std::fprintf(stderr, "cannot create the ready marker: %lu\n", GetLastError());
        return 1;
    }
    const ULONGLONG deadline = GetTickCount64() + maxMs;
    while (!Exists(argv[3]) && GetTickCount64() < deadline)
        Sleep(100);
    return 0;
}
