#pragma once
// What the files moved aside ask of the record of what the package step
// wrote: a file the step itself wrote at a name it then replaces (a package
// may name one file twice, or two names that are one on this system) is
// the step's own, not an earlier install's to put back.

#include <windows.h>

#include <string>

class IWrittenByStep
{
public:
    virtual ~IWrittenByStep() = default;
    // The step has written a file of this name: only then is the file at
    // it worth opening to ask which it is.
    virtual bool HasWrittenName(const std::wstring& path) const = 0;
    // The open file at path is the very file the step wrote there: the
    // same identity, size and last write.
    virtual bool IsWrittenByStep(const std::wstring& path, HANDLE file) const = 0;
};
