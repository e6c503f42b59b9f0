#pragma once
// DVD-Video and Blu-ray folder layouts: a disc folder holds "VIDEO_TS"
// resp. "BDMV".

#include <cstddef>

namespace libhelmkit {

enum DiscLayout : int {
    DiscLayoutNone = -1,
    DiscLayoutDvd = 0,
    DiscLayoutBluRay = 2,
};

// For a path that names a "VIDEO_TS" or "BDMV" folder (with or without one
// trailing '/'): the disc folder's name goes to pszName, and with bCut the
// path is cut to the disc folder (keeping a trailing '/' when it had one).
// For any other path: the name is its last part, and when it holds "BDMV"
// or "VIDEO_TS" (tested in that order) without bCut the path becomes that
// sub-folder's. A drive root has an empty name. Buffers hold nPathSize resp.
// nNameSize bytes; a path or name that does not fit is left unchanged resp.
// empty. Returns the layout found.
int FindDiscFolder(char* pszPath, size_t nPathSize, bool bCut, char* pszName, size_t nNameSize);
// The name of the last folder of the path, a trailing '/' ignored; empty
// for a drive ("D:" or "D:/").
void GetFolderNameBefore(const char* pszPath, char* pszName, size_t nNameSize);

}  // namespace libhelmkit
