#pragma once

// The one order in which a failed or cancelled install is taken back, by
// the run itself and by a later run that finishes one that was cut off:
//
//  1. what the step wrote goes, while the install folder is still held, so
//     that nothing renamed or linked in meanwhile is reached;
//  2. the earlier files go back to the names it has freed;
//  3. the folder is let go;
//  4. only once all of it is done does the record go that lets a later run
//     finish it (the journal), and after it the folders made for the
//     install, which the journal's own folder kept in place until then.
//
// What each caller says of a stage, in its own log lines, it says in its
// TakeBackReport, called as the stage ends.

#include <string>
#include <vector>

class InstallFolder;
class InstallTakeBack;
class ReplacedFiles;

class TakeBackReport
{
public:
    virtual ~TakeBackReport() = default;
    // Stage 2 has ended: every earlier file is back (allBack), or the names
    // below the folder of those that are not; atRestart: what goes at the
    // next restart.  Called before the folder is let go.
    virtual void PutBack(bool allBack, const std::vector<std::wstring>& notBack,
                         const std::vector<std::wstring>& atRestart) = 0;
    // Stage 1's outcome, once the folder is let go: clean when all that the
    // step wrote is gone.  Only for a take-back that recorded a folder.
    virtual void WrittenTakenBack(bool clean) = 0;
    // Stage 4: the record goes, then the made folders.  madeFoldersLeft
    // holds those stage 1 could not remove (the record was still in one);
    // it ends with those that stay.  False when the record stays.
    virtual bool EndRecord(std::vector<std::wstring>& madeFoldersLeft) = 0;
    // Not everything could be taken back: the record stays, and the next
    // run tries again.
    virtual void KeepRecord(const std::vector<std::wstring>& notBack) = 0;
};

// True when everything was taken back and the record has ended.
bool TakeBackInstall(InstallTakeBack& written, ReplacedFiles& replaced, InstallFolder& folder,
                     TakeBackReport& report);
