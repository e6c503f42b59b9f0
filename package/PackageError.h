#pragma once
// The process-wide package error code: the reason of the last failed package
// step. It starts at NoError and is never reset by a success. Besides these
// values it can hold the error number of a failed file open.

#include <string>

enum class PackageError : int {
    NoError = 0,
    PointNull = 10000,
    SetupFileError = 10001,
    DirWriteError = 10002,
    MallocBrror = 10003,
    InstallFileError = 10004,
    OpenFileError = 10005,
    OffsetError = 10006,
    ReadFileError = 10007,
    UnzipFileError = 10008,
};

int GetPackageErrorCode();
// The name of the current code ("NoError", "OffsetError", ...), or its
// decimal text for any other value.
std::string GetPackageErrorName();

// Only the package step stores codes.
void SetPackageErrorCode(int nCode);
inline void SetPackageErrorCode(PackageError eCode) { SetPackageErrorCode(static_cast<int>(eCode)); }
