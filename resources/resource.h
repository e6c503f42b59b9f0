// Resource ids of setup.exe (dialog templates, icon, strings, skin bitmaps).
#pragma once
