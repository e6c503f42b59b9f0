#pragma once

// How much free space an install needs: the payload, unpacked (about 3.7
// times its packed size), plus the packed payload once more on the system
// drive, where the temporary archive goes.

#include <cstdint>
#include <string>

// The need in MiB for a payload of payloadSize bytes going to installFolder.
uint64_t GetRequiredSpaceMB(uint64_t payloadSize, const std::wstring& installFolder);

// The need in MiB of an install into a folder whose files stay until the
// install has succeeded (an update moves the earlier files aside and
// deletes them only then): the payload unpacked in full (unpackedSize
// bytes) beside those files, with the packed payload once more on the
// system drive; never less than GetRequiredSpaceMB.
uint64_t GetRequiredSpaceKeepingFilesMB(uint64_t payloadSize, uint64_t unpackedSize,
                                        const std::wstring& installFolder);

// The install may start only with strictly more free MiB than it needs.
bool HasEnoughSpace(long long freeMB, uint64_t requiredMB);
