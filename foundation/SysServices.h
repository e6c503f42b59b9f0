#pragma once
// The Windows services of the foundation in one include: processes, starting
// programs, Windows version, identifiers, the debug ini switches, the UI font,
// resource text and crash dumps.

#include "foundation/DebugIni.h"
#include "foundation/Identifiers.h"
#include "foundation/MiniDump.h"
#include "foundation/Processes.h"
#include "foundation/ResourceText.h"
#include "foundation/RunProgram.h"
#include "foundation/UiFont.h"
#include "foundation/WinVersion.h"
