#include "setup/TakeBackSequence.h"

#include "setup/InstallFolder.h"
#include "setup/InstallTakeBack.h"
#include "setup/ReplacedFiles.h"

bool TakeBackInstall(InstallTakeBack& written, ReplacedFiles& replaced, InstallFolder& folder,
                     TakeBackReport& report)
{
    bool allBack = false;
    bool putBack = false;
    std::vector<std::wstring> notBack;
    // Runs between the removal of the step's files and that of the folders
    // made for the install: the earlier files can only go back to free
    // names, and the made folders only go once the folder is not held.
    const auto putBackAndRelease = [&] {
        std::vector<std::wstring> atRestart;
        allBack = replaced.PutBack(notBack, &atRestart);
        report.PutBack(allBack, notBack, atRestart);
        folder.Release();
        putBack = true;
    };
    const bool recorded = written.IsRecorded();
    std::vector<std::wstring> madeFoldersLeft;
    const bool clean = written.Run(&madeFoldersLeft, putBackAndRelease);
    // A take-back with no folder recorded has nothing of its own to remove.
    if (!putBack)
        putBackAndRelease();
    if (recorded)
        report.WrittenTakenBack(clean);
    if (!(clean && allBack)) {
        report.KeepRecord(notBack);
        return false;
    }
    return report.EndRecord(madeFoldersLeft);
}
