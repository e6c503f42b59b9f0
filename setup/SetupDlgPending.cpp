// Operations of the main dialog whose pages, painting and animation are not
// built yet: until they are, they do nothing and the flows run without them.

#include "setup/SetupDlg.h"

void SetupDlg::OnPaint() {}

void SetupDlg::RenderLoop() {}

unsigned __stdcall RepaintLoop(void*) { return 0; }
unsigned __stdcall RenderThreadProc(void*) { return 0; }
