#pragma once
// Profile cache files of the user-profile client's tests.

#include <windows.h>

#include <fstream>
#include <string>

#include "foundation/libhelmkit/HelmBase64.h"
#include "webstats/WebStatsManager.h"

// A folder of its own below %TEMP%, ending in a backslash, without a cache
// file.
inline std::string ProfileCacheFolder(const char* name)
{
    char szTemp[MAX_PATH];
    GetTempPathA(MAX_PATH, szTemp);
    std::string folder = std::string(szTemp) + name + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    DeleteFileA((folder + kUserInfoCacheFileName).c_str());
    return folder;
}

// Writes the profile as the client keeps it: Base64 in the cache file.
inline void WriteProfileCache(const std::string& folder, const std::string& profile)
{
    std::ofstream out(folder + kUserInfoCacheFileName, std::ios::binary | std::ios::trunc);
    out << libhelmkit::Base64Encode(reinterpret_cast<const unsigned char*>(profile.data()), profile.size());
}
