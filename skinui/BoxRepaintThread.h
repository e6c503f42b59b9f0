#pragma once
#include <windows.h>

#include <atomic>

class CommonDlg;

// The repaint loop of one message box: paints the box it was started for
// every 30 ms until stopped.  Stop joins the thread, so the loop never
// outlives the box however the box ends; it may be called any number of
// times, and the destructor calls it too.
class BoxRepaintThread
{
public:
    BoxRepaintThread() = default;
    BoxRepaintThread(const BoxRepaintThread&) = delete;
    BoxRepaintThread& operator=(const BoxRepaintThread&) = delete;
    ~BoxRepaintThread();

    bool Start(CommonDlg* pDlg);
    void Stop();
    bool IsRunning() const { return m_hThread != nullptr; }

private:
    static unsigned __stdcall ThreadMain(void* pArg);

    CommonDlg* m_pDlg = nullptr;
    HANDLE m_hThread = nullptr;
    std::atomic<bool> m_bStop{false};
};
