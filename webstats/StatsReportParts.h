#pragma once
// Pieces that the setup and online statistics clients' reports share.

#include <windows.h>

#include <cstdint>
#include <string>

#include "foundation/LinkFreeFolder.h"
#include "foundation/libhelmkit/HelmScopedHandle.h"

constexpr int32_t kStatsDataVersion = 4006;
// The start report waits this long for the cookie check.
constexpr int kStatsCookieWaitTries = 60;
constexpr DWORD kStatsCookieWaitStepMs = 500;

// "true" or "false": flags go out as JSON strings.
inline const char* StatsBoolText(bool b)
{
    return b ? "true" : "false";
}

// Path of the zip that carries the logs: the log path with its ".log"
// extension replaced by ".zip" (".zip" appended when it has none), so the
// archive never takes the place of the log itself.
std::string MakeLogArchivePath(const std::string& strLogPath);

// The archive of a run's logs that a failure report uploads, beside the log
// (MakeLogArchivePath). The log's folder belongs to the setup's user: the
// archive is created, the log read and the archive deleted only where no
// folder below Documents (for a log elsewhere: below the root) is a link, and
// never through a link or a second name of another file (LinkFreeFolder).
// Once made, the archive is held open, readable but not changeable or
// deletable by anyone, and its folders are pinned, until it is deleted or
// released: the upload, which opens it by its path, reads what was written.
class RunLogArchive {
public:
    RunLogArchive() = default;
    // Releases the archive without deleting it.
    ~RunLogArchive() { Release(); }
    RunLogArchive(const RunLogArchive&) = delete;
    RunLogArchive& operator=(const RunLogArchive&) = delete;

    // Zips the log as "install.log" (and %TEMP%\devcon.log as "devcon.log"
    // when there is one) into a new archive; an archive an earlier run left
    // is deleted first. Every part that is left out is logged. False, with
    // no archive, when the archive cannot be made.
    bool Make(const std::string& strLogPath);
    // The archive's path; empty when there is none.
    const std::string& Path() const { return m_strPath; }
    // Deletes the archive through its held folder and releases it.
    bool Delete();
    // Closes the archive and its folders, leaving the file.
    void Release();

private:
    LinkFreeFolder m_folder;
    libhelmkit::ScopedHandle m_hHeld;
    std::wstring m_strName;
    std::string m_strPath;
};
