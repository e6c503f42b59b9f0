#pragma once
// An in-memory dialog template for tests that run real dialogs without a
// resource script: an empty popup of the given size in dialog units.
#include <windows.h>
#include <vector>

class TestDialogTemplate
{
public:
    TestDialogTemplate(short cx, short cy, DWORD style = WS_POPUP | WS_SYSMENU)
        : m_words(32, 0)
    {
        auto* pTemplate = reinterpret_cast<DLGTEMPLATE*>(m_words.data());
        pTemplate->style = style;
        pTemplate->cdit = 0;
        pTemplate->x = 0;
        pTemplate->y = 0;
        pTemplate->cx = cx;
        pTemplate->cy = cy;
        // Menu, class and title arrays follow the header: all empty (zero words).
    }

    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(m_words.data()); }

private:
    std::vector<WORD> m_words;   // WORD-aligned storage, zero-filled
};

// Delivers every message that is waiting for this thread.
inline void PumpMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}
