#pragma once
// The archive engine's host protocol: its console entry run in-process with
// an argument vector, reporting events and progress through two callbacks
// that carry the host's context. Only one run may be in progress at a time.

// A callback that returns E_ABORT stops the run at the engine's next break
// check (exit code 255); any other result lets it go on.
typedef int (*ArchiveEngineEventCallback)(void* pContext, int nCode);
typedef int (*ArchiveEngineProgressCallback)(void* pContext, unsigned int nLow, unsigned int nHigh);

// Returns the engine's exit code: 0 success, 1 warning, 2 fatal error, 7
// command-line error, 8 out of memory, 255 break. Slot 0 of the vector is
// the program's name and is skipped.
extern "C" int alonemain(int nArgs, char* pArgs[], void* pContext, ArchiveEngineEventCallback pfnEvent,
                         ArchiveEngineProgressCallback pfnProgress);

// What a run writes, told as it is written: kind 1, a file just created for
// an item (file: the engine's handle of it, open for writing); kind 3, that
// file written whole (file: its handle, closed right after the call; its
// length and times are final); kind 2, a folder just made (file: null); kind
// 4, an item that failed (error: the system's error number, 0 when there is
// none); kind 5, an item whose data is damaged (error: the engine's result
// for it). The path is the engine's full path of the item's output, or for
// kind 5 the item's name in the archive.
typedef void (*ArchiveEngineOutputCallback)(void* pContext, int nKind, const wchar_t* szPath, void* pFile,
                                            unsigned int nError);
enum ArchiveEngineOutputKind : int {
    EngineOutputFile = 1,
    EngineOutputFolder = 2,
    EngineOutputFileDone = 3,
    EngineOutputItemFailed = 4,
    EngineOutputItemDamaged = 5,
};

// Set before a run, with the run's host context; null tells nothing. The
// setting stays until the next call.
extern "C" void ArchiveHost_SetOutputCallback(ArchiveEngineOutputCallback pfnOutput);

// An existing file that an extraction is about to replace, handed to the
// host instead of being deleted: nonzero once the host has moved it out of
// the way; zero (with the last error set) fails the item.  Set before a run
// with the run's host context; null lets the engine delete such files.
typedef int (*ArchiveEngineReplaceCallback)(void* pContext, const wchar_t* szPath);
extern "C" void ArchiveHost_SetReplaceCallback(ArchiveEngineReplaceCallback pfnReplace);

// Asked of each file a run has just created (file: the engine's handle of
// it, open for writing and for deletion), before a byte of it is written,
// and of each folder it has just made (file: the handle of that very
// folder, open for deletion), before anything is made in it: nonzero lets
// the run go on.  Zero, with the last error set, means the host has marked
// it for deletion through that handle; the run ends there with that error
// (exit code 2).  Set before a run with the run's host context; null asks
// nothing, and folders are made as the engine makes them without a host.
typedef int (*ArchiveEngineCreatedCallback)(void* pContext, const wchar_t* szPath, void* pFile);
extern "C" void ArchiveHost_SetCreatedCallback(ArchiveEngineCreatedCallback pfnCreated);

// Asked of each folder whose times a run sets once everything is written
// (folder: a handle of it, open for writing them): nonzero lets the run set
// them; zero leaves them as they are.  Set before a run with the run's host
// context; null asks nothing.
typedef int (*ArchiveEngineInsideCallback)(void* pContext, const wchar_t* szPath, void* pFolder);
extern "C" void ArchiveHost_SetInsideCallback(ArchiveEngineInsideCallback pfnInside);

// Codes that reach the event callback.
enum class ArchiveEngineEvent : int {
    FatalError = 2,           // the run ended with an error other than memory or a break
    OutOfMemory = 8,
    Break = 255,              // a break, an abort or a command-line error
    EmptyPassword = 260,      // an archive asked for a password; an empty one was given
    DataError = 261,          // one item's data is corrupt (once per item)
    ArchivesWithErrors = 262, // end of an extract command with damaged archives
    ArchiveUnavailable = 263, // the host's own: its temporary archive could not be written or found
};

enum ArchiveEngineExitCode : int {
    EngineExitSuccess = 0,
    EngineExitWarning = 1,
    EngineExitFatalError = 2,
    EngineExitUserError = 7,
    EngineExitMemoryError = 8,
    EngineExitUserBreak = 255,
};

// The engine's handler of an archive format ("7z"), the one its extraction
// makes, for reading an archive's list of items; null for a format that is
// not built in. It comes without a reference: the caller takes the first.
struct IInArchive;
extern "C" IInArchive* ArchiveHost_CreateInArchive(const char* szFormatName);
