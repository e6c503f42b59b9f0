#pragma once
// The existing files that the package step replaces, handed over before it
// writes in their place: a failed install puts them back, so they are moved
// out of the way instead of being deleted.

#include <string>

class IPackageReplaced {
public:
    virtual ~IPackageReplaced() = default;
    // An existing file at strPath, or an empty folder at its name, is
    // about to be replaced: true once it is gone from its place (kept where
    // it can be put back); false, with the thread's last error set, when it
    // cannot be moved, and the step fails that item (and so the install) as
    // for a file it cannot delete.
    virtual bool MoveAside(const std::wstring& strPath) = 0;
};
