#pragma once

// The folders that one step created for a path.  A step that gives up takes
// back exactly those: a folder that existed before is never removed, and
// neither is one that is no longer empty.  Whatever the step does not keep
// is removed when the object goes.

#include <string>
#include <vector>

class CreatedFolders
{
public:
    CreatedFolders() = default;
    CreatedFolders(const CreatedFolders&) = delete;
    CreatedFolders& operator=(const CreatedFolders&) = delete;
    ~CreatedFolders();

    // Creates the folder chain of the path and remembers which of its
    // folders were missing; true when the folder exists afterwards.
    bool Create(const std::wstring& strPath);
    // Keeps the remembered folders that are the path or one of its parents.
    void KeepOnPathOf(const std::wstring& strPath);
    // Keeps everything created.
    void KeepAll();
    // Removes the remembered folders now, deepest first.
    void Remove();

    // Deepest first.
    const std::vector<std::wstring>& GetFolders() const { return m_vecFolders; }

private:
    std::vector<std::wstring> m_vecFolders;
};
