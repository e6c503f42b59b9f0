// Test-only reader of shell links (.lnk), for checking the links a setup
// made.
//
//   link_probe.exe <folder> <relative path>
//       folder: desktop, programs, common_programs, quick_launch
//       prints "exists=0", or "exists=1" and one line each for target=,
//       arguments=, workdir= and description= (UTF-8)
//
// Exit code 0 when the link was read or is absent, 1 when it could not be
// read, 2 on bad arguments.

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "utf8.h"

namespace {

bool FolderPath(const wchar_t* name, std::wstring& path)
{
    wchar_t buffer[MAX_PATH] = {};
    if (wcscmp(name, L"quick_launch") == 0) {
        if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, buffer)))
            return false;
        path = std::wstring(buffer) + L"\\Microsoft\\Internet Explorer\\Quick Launch";
        return true;
    }
    int csidl;
    if (wcscmp(name, L"desktop") == 0)
        csidl = CSIDL_DESKTOPDIRECTORY;
    else if (wcscmp(name, L"programs") == 0)
        csidl = CSIDL_PROGRAMS;
    else if (wcscmp(name, L"common_programs") == 0)
        csidl = CSIDL_COMMON_PROGRAMS;
    else
        return false;
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, 0, buffer)))
        return false;
    path = buffer;
    return true;
}

template <class T>
struct Com
{
    T* p = nullptr;
    ~Com()
    {
        if (p)
            p->Release();
    }
};

int PrintLink(const std::wstring& file)
{
    if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::printf("exists=0\n");
        return 0;
    }
    Com<IShellLinkW> link;
    Com<IPersistFile> persist;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link.p))) ||
        FAILED(link.p->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist.p))) ||
        FAILED(persist.p->Load(file.c_str(), STGM_READ)))
        return 1;
    wchar_t target[MAX_PATH] = {};
    wchar_t arguments[1024] = {};
    wchar_t workdir[MAX_PATH] = {};
    wchar_t description[1024] = {};
    link.p->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH);
    link.p->GetArguments(arguments, 1024);
    link.p->GetWorkingDirectory(workdir, MAX_PATH);
    link.p->GetDescription(description, 1024);
    std::printf("exists=1\ntarget=%s\narguments=%s\nworkdir=%s\ndescription=%s\n", Utf8(target).c_str(),
                Utf8(arguments).c_str(), Utf8(workdir).c_str(), Utf8(description).c_str());
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    std::wstring folder;
    if (argc != 3 || !FolderPath(argv[1], folder))
        return 2;
    CoInitialize(nullptr);
    const int result = PrintLink(folder + L"\\" + argv[2]);
    CoUninitialize();
    return result;
}
