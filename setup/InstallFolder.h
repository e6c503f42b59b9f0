#pragma once

// The install folder as one value.  A folder has many names (a link on the
// way, a short name, another spelling of the same path), and a step that
// opens it again by the text it was given may meet another folder than the
// one judged.  So the folder is named once, from what the user or an entry
// gives, and every later step (the judgement, the folders made for it, the
// hold, the take-back's record, the package step, the deletion) takes its
// path and its held handle from here.

#include <mutex>
#include <string>

#include "foundation/LinkFreeFolder.h"

class InstallFolder {
public:
    InstallFolder() = default;
    InstallFolder(const InstallFolder&) = delete;
    InstallFolder& operator=(const InstallFolder&) = delete;

    // Names the folder a given path leads to: its full form (Named) and the
    // long form of the folder that form leads to (Path), as
    // InstallPathForm.h tells.  Any earlier hold ends.  The reason the path
    // is refused, for the log, or empty; Named is set when the full form
    // could be made, Path only when nothing is refused.  Both change at
    // once, when the path is resolved: until then the earlier names stand.
    std::string Resolve(const std::wstring& given);
    // Names a folder by a path taken as it stands (an uninstaller's own
    // folder, judged by that path and what it leads to; a folder offered
    // for the install before it is judged).  Any earlier hold ends.
    void Name(const std::wstring& path);

    // The full form of the path given, before it was resolved.
    const std::wstring& Named() const { return m_named; }
    // The folder's own long form; empty when none was named.  For the
    // thread that names the folder, and those that run while nobody does.
    const std::wstring& Path() const { return m_path; }
    // A copy of Path, for a thread that reads it while another may name the
    // folder anew.
    std::wstring PathCopy() const;

    // Holds the folder with every folder above it from its root, so that
    // none of them can be renamed away or replaced by a link while it is
    // held; a parent this run made below a folder its user may change is as
    // open to a swap as the folder itself.  The reason it cannot be held,
    // or empty.
    std::string Hold();
    // Holds the folder from a trusted base (strBelow: the names from there
    // to the folder), pinned as Hold pins it.  False when it cannot be held:
    // Held().WasLink() and Held().GetLastError() tell why.
    bool HoldBelow(const std::wstring& base, const std::wstring& below);
    void Release() { m_held.Close(); }
    bool IsHeld() const { return m_held.IsOpen(); }

    // The held folder, for the steps that reach what is in it.
    LinkFreeFolder& Held() { return m_held; }
    const LinkFreeFolder& Held() const { return m_held; }

private:
    void SetNames(const std::wstring& named, const std::wstring& path);

    // Guards the two names against a reader of PathCopy on another thread.
    mutable std::mutex m_namesLock;
    std::wstring m_named;
    std::wstring m_path;
    LinkFreeFolder m_held;
};
