#pragma once
// The items of the 7z payload appended to a setup file, listed before
// anything is extracted by the archive handler that extracts them, so that
// an install folder can be judged against the paths the extraction will
// write.

#include <cstdint>
#include <string>
#include <vector>

#include "package/PackageError.h"

struct PayloadItem {
    std::wstring strPath;  // relative to the install folder, "\" between names
    bool bFolder = false;
    uint64_t nSize = 0;    // the bytes the extraction writes for it
};

struct PayloadItems {
    // False: the package holds no payload the extraction could open; eError
    // says why, as the package step would.
    bool bListed = false;
    PackageError eError = PackageError::NoError;
    std::vector<PayloadItem> items;  // in the archive's order

    // The item whose path is the longest (the first of equals); empty when
    // there is none.
    std::wstring LongestItem() const;
};

// Lists the payload that the package header of the setup file locates.
PayloadItems ListPayloadItems(const std::wstring& strSetupPath);
