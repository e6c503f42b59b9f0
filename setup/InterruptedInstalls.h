#pragma once

// The installs of this product whose journal (InstallJournal.h) a later run
// must finish: one value per run under the product's setup key on the
// machine, named after the run's aside folder and naming the install folder
// and the journal.  The key is written by an elevated run only, in the same
// view of the registry as the rest of the setup's keys.

#include <string>
#include <vector>

struct InterruptedInstall {
    std::wstring name;
    std::wstring folder;
    std::wstring journal;
};

// "SOFTWARE\<company>\<product> Setup" below HKLM.
std::wstring InterruptedInstallsKeyPath();

bool AddInterruptedInstall(const std::wstring& keyPath, const InterruptedInstall& install);
// Removes the value, and the key once it holds none.
void RemoveInterruptedInstall(const std::wstring& keyPath, const std::wstring& name);
// The values that name a folder and a journal; any other value is left
// alone.
std::vector<InterruptedInstall> ListInterruptedInstalls(const std::wstring& keyPath);
