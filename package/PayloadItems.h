#pragma once
// The item paths of the 7z payload appended to a setup file, read from the
// archive's own list before anything is extracted, so that an install
// folder can be judged against the paths the extraction will write.

#include <string>

struct PayloadItems {
    bool bListed = false;         // false: no list could be read (the package step then finds out why)
    std::wstring strLongestItem;  // the longest item path, relative to the install folder, "\" between names
};

// Lists the payload that the package header of the setup file locates.
PayloadItems ListPayloadItems(const std::wstring& strSetupPath);
