#include "skinui/BoxRepaintThread.h"

#include <process.h>

#include "skinui/CommonDlg.h"

namespace {
const DWORD kRepaintIntervalMs = 30;
}

BoxRepaintThread::~BoxRepaintThread()
{
    Stop();
}

bool BoxRepaintThread::Start(CommonDlg* pDlg)
{
    Stop();
    m_pDlg = pDlg;
    m_bStop = false;
    m_hThread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &BoxRepaintThread::ThreadMain, this, 0, nullptr));
    return m_hThread != nullptr;
}

void BoxRepaintThread::Stop()
{
    m_bStop = true;
    if (!m_hThread)
        return;
    // The loop only paints through window and memory device contexts and
    // never waits for the UI thread, so the join cannot block it for long.
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
    m_hThread = nullptr;
}

unsigned __stdcall BoxRepaintThread::ThreadMain(void* pArg)
{
    auto* pSelf = static_cast<BoxRepaintThread*>(pArg);
    while (!pSelf->m_bStop) {
        pSelf->m_pDlg->OnPaint();
        Sleep(kRepaintIntervalMs);
    }
    return 0;
}
