#include "package/PackageError.h"

#include <cstdio>

namespace {

// Written by the package step on the install worker and read by the same
// worker after the step has returned.
int g_nPackageError = static_cast<int>(PackageError::NoError);

} // namespace

int GetPackageErrorCode()
{
    return g_nPackageError;
}

void SetPackageErrorCode(int nCode)
{
    g_nPackageError = nCode;
}

std::string GetPackageErrorName()
{
    switch (static_cast<PackageError>(g_nPackageError)) {
    case PackageError::NoError: return "NoError";
    case PackageError::PointNull: return "PointNull";
    case PackageError::SetupFileError: return "SetupFileError";
    case PackageError::DirWriteError: return "DirWriteError";
    case PackageError::MallocBrror: return "MallocBrror";
    case PackageError::InstallFileError: return "InstallFileError";
    case PackageError::OpenFileError: return "OpenFileError";
    case PackageError::OffsetError: return "OffsetError";
    case PackageError::ReadFileError: return "ReadFileError";
    case PackageError::UnzipFileError: return "UnzipFileError";
    }
    char szText[16];
    std::snprintf(szText, sizeof(szText), "%d", g_nPackageError);
    return szText;
}
