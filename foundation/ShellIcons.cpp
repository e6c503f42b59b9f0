#include "foundation/ShellIcons.h"

#include "foundation/MyRegKey.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

const char* const kWindowMetricsKey = "Control Panel\\Desktop\\WindowMetrics";
const char* const kShellIconSize = "Shell Icon Size";
constexpr int kDefaultIconSize = 32;

ShellIconSizeWrittenHook g_pfnWrittenHook = nullptr;

int ReadShellIconSize()
{
    CMyRegKey key;
    key.Open(HKEY_CURRENT_USER, kWindowMetricsKey, KEY_READ);
    char text[256] = {};
    DWORD cb = sizeof(text) - 1;  // keep a terminator whatever is stored
    key.QueryValue(kShellIconSize, text, &cb);
    int size = atoi(text);
    return size > 0 ? size : kDefaultIconSize;
}

// Written the way the shell itself stores it: decimal digits, no terminator.
void WriteShellIconSize(int size)
{
    CMyRegKey key;
    key.Open(HKEY_CURRENT_USER, kWindowMetricsKey, KEY_SET_VALUE);
    char text[32] = {};
    int len = wsprintfA(text, "%d", size);
    RegSetValueExA(key.GetHandle(), kShellIconSize, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                   static_cast<DWORD>(len));
    if (g_pfnWrittenHook)
        g_pfnWrittenHook();
}

void BroadcastIconMetrics()
{
    PostMessageW(HWND_BROADCAST, WM_WININICHANGE, SPI_SETICONMETRICS, 0);
}

bool SetDefaultValue(const std::string& strPath, const std::string& strText)
{
    CMyRegKey key;
    if (key.Create(HKEY_LOCAL_MACHINE, strPath.c_str(), TRUE) != ERROR_SUCCESS)
        return false;
    key.SetString(nullptr, strText.c_str());
    return true;
}

}  // namespace

void SetShellIconSizeWrittenHook(ShellIconSizeWrittenHook pfnHook)
{
    g_pfnWrittenHook = pfnHook;
}

void RefreshShellIcons()
{
    int size = ReadShellIconSize();
    WriteShellIconSize(size + 1);
    BroadcastIconMetrics();
    Sleep(200);
    WriteShellIconSize(size);
    BroadcastIconMetrics();
}

int RegisterFileType(const std::string& strExtension, const std::string& strIcon, const std::string& strCommand)
{
    const std::string classes = "SOFTWARE\\Classes\\";
    const std::string typeName = strExtension + "file";
    if (!SetDefaultValue(classes + "." + strExtension, typeName))
        return 0;
    {
        CMyRegKey key;
        if (key.Create(HKEY_LOCAL_MACHINE, (classes + typeName).c_str(), TRUE) != ERROR_SUCCESS)
            return 0;
    }
    if (!SetDefaultValue(classes + typeName + "\\DefaultIcon", strIcon))
        return 0;
    if (!SetDefaultValue(classes + typeName + "\\shell\\open\\command", strCommand + " %1"))
        return 0;
    return 1;
}
