#include "skinui/AppInstance.h"

HINSTANCE g_hInstance = nullptr;
