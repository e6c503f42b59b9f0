#pragma once

// How much free space an install needs.  The payload's items are counted as
// the volume of the install folder allocates them, with the packed payload
// once more on the system drive, where the temporary archive goes.  The
// older estimate from the packed size alone (about 3.7 times it) stays a
// floor.

#include <cstdint>
#include <string>
#include <vector>

#include "package/PayloadItems.h"

// The older estimate in MiB for a payload of payloadSize bytes going to
// installFolder: the payload unpacked at about 3.7 times its packed size,
// with the packed size once more on the system drive.
uint64_t GetRequiredSpaceMB(uint64_t payloadSize, const std::wstring& installFolder);

// The bytes the payload's items take once written below the install folder,
// on a volume that allocates in clusters of clusterBytes (0 when the volume
// did not say: counted as 4 KiB, the usual cluster):
// - each file its size rounded up to whole clusters, an empty file none;
// - each folder the items name or lie in one cluster, for its list of names;
// - each file and folder its entry: 1 KiB for the record the file system
//   keeps of it, and 256 bytes with 10 more per character of its path for
//   its name in its folder's list and the notes the install's journal keeps
//   of it (the path is noted up to four times, two bytes a character);
// - the step's own two folders, the folder for files in use (which holds
//   the journal) and this run's folder in it;
// - when the install replaces the files of an earlier one (replacing), the
//   folders those files go into aside, as if every file of the payload
//   replaced one: a hundred files to a folder, with the folders they lie in
//   below it.  The files themselves only move: they stay on the drive until
//   the install has succeeded, and the drive already counts them.
uint64_t GetItemsRoomBytes(const std::vector<PayloadItem>& items, uint64_t clusterBytes, bool replacing);

// The need in MiB of an install of those items: their room
// (GetItemsRoomBytes), with the packed payload of payloadSize bytes once
// more on the system drive; a part of a MiB counts whole; never less than
// GetRequiredSpaceMB.
uint64_t GetRequiredSpaceForItemsMB(uint64_t payloadSize, const std::vector<PayloadItem>& items,
                                    uint64_t clusterBytes, bool replacing, const std::wstring& installFolder);

// The install may start only with strictly more free MiB than it needs.
bool HasEnoughSpace(long long freeMB, uint64_t requiredMB);
