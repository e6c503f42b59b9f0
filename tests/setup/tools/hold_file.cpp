// Test-only stand-in for another program that keeps a file open: opens it
// without FILE_SHARE_DELETE (so nobody can delete it), creates the ready
// marker and holds the file until the release marker appears.  Given a
// folder, it holds that folder as its current folder instead (so nobody can
// remove the folder, while its files can go).
//
//   hold_file.exe [--share-delete] [--starting-with TEXT WATCHING] <file or folder> <ready marker>
//                 <release marker> [max seconds]
//
// --share-delete opens the file as a virus scanner, an indexer or a backup
// agent does: reading, with every sharing (a delete only takes effect once
// it lets go).  --starting-with waits for a file at the name whose content
// begins with TEXT (a later program writes it) and holds that one; the
// marker WATCHING is created once it watches.
//
// The time limit (600 s unless given) only keeps a holder whose test died
// from running forever: it is far beyond any run a test holds the file for.
// Exit code 0 after the release (or the time limit), 1 when the file could
// not be opened or the folder not entered.

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

// Owns one file handle.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : m_handle(handle) {}
    ~FileHandle() { Reset(INVALID_HANDLE_VALUE); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    bool IsValid() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_handle; }
    void Reset(HANDLE handle)
    {
        if (IsValid())
            CloseHandle(m_handle);
        m_handle = handle;
    }

private:
    HANDLE m_handle;
};

bool Exists(const wchar_t* path)
{
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

bool StartsWith(HANDLE file, const std::string& text)
{
    std::string head(text.size(), '\0');
    DWORD read = 0;
    return ReadFile(file, &head[0], static_cast<DWORD>(head.size()), &read, nullptr) && read == head.size() &&
           head == text;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    bool waitForContent = false;
    std::string content;
    const wchar_t* watching = nullptr;
    int first = 1;
    for (; first < argc && std::wcsncmp(argv[first], L"--", 2) == 0; ++first) {
        if (std::wcscmp(argv[first], L"--share-delete") == 0) {
            share |= FILE_SHARE_DELETE;
        } else if (std::wcscmp(argv[first], L"--starting-with") == 0 && first + 2 < argc) {
            waitForContent = true;
            for (const wchar_t* c = argv[++first]; *c; ++c)
                content.push_back(static_cast<char>(*c));
            watching = argv[++first];
        } else {
            break;
        }
    }
    if (argc - first < 3) {
        std::fprintf(stderr, "usage: hold_file [--share-delete] [--starting-with TEXT WATCHING] <file or folder> "
                             "<ready marker> <release marker> [max seconds]\n");
        return 2;
    }
    const wchar_t* target = argv[first];
    const wchar_t* ready = argv[first + 1];
    const wchar_t* release = argv[first + 2];
    const DWORD maxMs = (argc - first > 3 ? std::wcstoul(argv[first + 3], nullptr, 10) : 600) * 1000;
    const ULONGLONG deadline = GetTickCount64() + maxMs;
    const DWORD attributes = GetFileAttributesW(target);
    const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (folder && !SetCurrentDirectoryW(target)) {
        std::fprintf(stderr, "cannot enter the folder: %lu\n", GetLastError());
        return 1;
    }
    FileHandle held(INVALID_HANDLE_VALUE);
    if (watching && !FileHandle(CreateFileW(watching, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                            nullptr))
                         .IsValid()) {
        std::fprintf(stderr, "cannot create the watching marker: %lu\n", GetLastError());
        return 1;
    }
    if (!folder) {
        // Waiting for the content polls as closely as it can: the file may
        // stay at its name only for moments.
        do {
            held.Reset(CreateFileW(target, GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!waitForContent || (held.IsValid() && StartsWith(held.Get(), content)))
                break;
            held.Reset(INVALID_HANDLE_VALUE);
            Sleep(0);
        } while (GetTickCount64() < deadline);
        if (!held.IsValid()) {
            std::fprintf(stderr, "cannot open the file: %lu\n", GetLastError());
            return 1;
        }
    }
    if (!FileHandle(CreateFileW(ready, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr))
             .IsValid()) {
        std::fprintf(stderr, "cannot create the ready marker: %lu\n", GetLastError());
        return 1;
    }
    while (!Exists(release) && GetTickCount64() < deadline)
        Sleep(100);
    return 0;
}
