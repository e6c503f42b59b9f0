#include "foundation/libhelmkit/HelmSystemLibrary.h"

#include <string>

namespace libhelmkit {

namespace {

// Systems without the search flags reject them; the full path of the system
// folder keeps the search just as narrow there.
HMODULE LoadFromSystemFolderPath(const wchar_t* pszName)
{
    wchar_t szFolder[MAX_PATH] = {};
    UINT nLength = GetSystemDirectoryW(szFolder, MAX_PATH);
    if (nLength == 0 || nLength >= MAX_PATH)
        return nullptr;
    std::wstring strPath = std::wstring(szFolder) + L"\\" + pszName;
    return LoadLibraryExW(strPath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace

HMODULE LoadSystemLibrary(const wchar_t* pszName)
{
    HMODULE hModule = LoadLibraryExW(pszName, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!hModule && GetLastError() == ERROR_INVALID_PARAMETER)
        hModule = LoadFromSystemFolderPath(pszName);
    return hModule;
}

SystemLibrary::SystemLibrary(const wchar_t* pszName) : m_hModule(nullptr), m_dwStatus(ERROR_SUCCESS)
{
    m_hModule = LoadSystemLibrary(pszName);
    if (!m_hModule)
        m_dwStatus = GetLastError();
}

SystemLibrary::~SystemLibrary()
{
    if (m_hModule)
        FreeLibrary(m_hModule);
}

}  // namespace libhelmkit
