#pragma once

// Stopping the product's processes before files are replaced or removed.

#include <string>

// Stops every process named by the configuration's stop list that runs from
// the folder (up to three tries per name).
void KillListedProcesses(std::wstring folder);

// Stops every executable of the configuration's product-file list that runs
// from the folder.
void KillProductExes(std::wstring folder);
