#include <gtest/gtest.h>

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "MainWindowTestSupport.h"
#include "OptionsTestSupport.h"
#include "../package/PackageTestSupport.h"
#include "foundation/FileWorkProgress.h"
#include "foundation/Folders.h"
#include "foundation/Log.h"
#include "foundation/TextConv.h"
#include "package/PackageError.h"
#include "package/UnpackCallback.h"
#include "setup/CloseDeadline.h"
#include "setup/ProductConfig.h"
#include "setup/RillvaneDazadSetupDlg.h"
#include "setup/SetupOptions.h"
#include "setup/SingleRunLock.h"
#include "setup/UserFolders.h"
#include "skinui/SkinMessageBox.h"
#include "support/LogRecorder.h"
#include "support/WaitUntil.h"

// The hand-over between a close and the install worker, and the exit code
// the close settles from it, with a stand-in for the package step and the
// after-install step; and the install folder checks that keep the steps out
// of the current folder.

namespace {

using testsupport::kHangGuardMs;
using testsupport::LogRecorder;

// A silent run: a close asks nobody (the dialog has no window).  The close
// deadline that a close starts goes with it.
struct SilentRun
{
    SilentRun() : options({L"setup.exe", L"/install", L"/silent"}) {}
    ~SilentRun() { ResetCloseDeadline(); }

    optionstest::OptionsFromArgs options;
};

// An interactive run: a close asks whether to cancel.
struct InteractiveRun
{
    InteractiveRun() : options({L"setup.exe", L"/install"}) {}
    ~InteractiveRun() { ResetCloseDeadline(); }

    optionstest::OptionsFromArgs options;
};

// A fresh folder below the temporary folder, removed at the end.
class Scratch
{
public:
    explicit Scratch(const std::wstring& tag)
    {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        static unsigned counter = 0;
        m_path = std::wstring(temp) + tag + L"_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                 std::to_wstring(++counter);
        CreateDirectoryTree(m_path);
    }
    ~Scratch() { DeleteDirectoryTree(m_path); }
    const std::wstring& Path() const { return m_path; }

private:
    std::wstring m_path;
};

// Names in a folder, "." and ".." left out.
std::vector<std::wstring> Entries(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

// The current folder is a scratch folder while it lives: whatever a step
// makes relative to it shows there.
class CurrentFolder
{
public:
    explicit CurrentFolder(const std::wstring& folder)
    {
        wchar_t old[MAX_PATH] = {};
        GetCurrentDirectoryW(MAX_PATH, old);
        m_old = old;
        SetCurrentDirectoryW(folder.c_str());
    }
    ~CurrentFolder() { SetCurrentDirectoryW(m_old.c_str()); }

private:
    std::wstring m_old;
};

// The product's configuration with a list of files that the install moves
// aside; the real one comes back at the end.
class ProductFiles
{
public:
    explicit ProductFiles(std::string files) : m_saved(GetProductConfig())
    {
        GetProductConfig().reset(new Config(std::move(files)));
    }
    ~ProductFiles() { GetProductConfig() = m_saved; }

private:
    class Config : public RillvaneDazadProductConfig
    {
    public:
        explicit Config(std::string files) : m_files(std::move(files)) {}
        std::string GetProductFiles() const override { return m_files; }

    private:
        std::string m_files;
    };
    boost::shared_ptr<IProductConfig> m_saved;
};

void WriteWholeFile(const std::wstring& path, const char* text)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    ::WriteFile(file, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
    CloseHandle(file);
}

// The install dialog with a stand-in package step and after-install step.
class StubInstallDlg : public RillvaneDazadSetupDlg
{
public:
    explicit StubInstallDlg(const std::wstring& folder)
    {
        bInstallMode = 1;
        strSetupFile = L"C:\\stub\\setup.exe";
        // As the check that accepted the folder leaves it: named, not held.
        installFolder.Name(folder);
        eInstall = E_Install_Installing;
        packageEntered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        afterInstallEntered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        afterInstallRelease = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        packageGo = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        reportEntered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        reportRelease = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    ~StubInstallDlg() override
    {
        // The worker never outlives the object it works on; a held step is
        // let go first.  One that still does not end fails the test, and is
        // ended here rather than left to work on a destroyed object.
        packageRelease = true;
        SetEvent(afterInstallRelease);
        SetEvent(packageGo);
        SetEvent(reportRelease);
        bStop = 1;
        if (hInstallThread && WaitForSingleObject(hInstallThread, kHangGuardMs) != WAIT_OBJECT_0) {
            ADD_FAILURE() << "the install worker did not end";
            TerminateThread(hInstallThread, 1);
        }
        CloseHandle(packageEntered);
        CloseHandle(afterInstallEntered);
        CloseHandle(afterInstallRelease);
        CloseHandle(packageGo);
        CloseHandle(reportEntered);
        CloseHandle(reportRelease);
        if (m_hWnd)
            DestroyWindow(m_hWnd);
    }

    // A plain window of its own, as the setup window the cancel question
    // and the other boxes are owned by.
    void CreateOwnWindow()
    {
        static const wchar_t* kClass = L"InstallCancelTestWindow";
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &StubInstallDlg::OwnWindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kClass;
        RegisterClassW(&wc);
        g_hInstance = wc.hInstance;
        CommonDlg::OnInitDialog(CreateWindowExW(0, kClass, L"install cancel test", WS_POPUP, 0, 0, 100, 100,
                                                nullptr, nullptr, wc.hInstance, nullptr));
        SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }

    // The worker's word that a failure is to be told reaches the dialog, as
    // in the setup window; the window's other messages are a plain window's.
    static LRESULT CALLBACK OwnWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<StubInstallDlg*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (message == WM_SETUP_INSTALL_FAILED && self)
            return self->OnMessage(message, wParam, lParam);
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    // Written as the package step writes a file: the take-back is told
    // while the file is open, as it is created and once it is written.
    void WriteAsThePackage(const std::wstring& path)
    {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return;
        installTakeBack.OnFileCreated(path, file);
        DWORD written = 0;
        WriteFile(file, "package", 7, &written, nullptr);
        installTakeBack.OnFileWritten(path, file);
        CloseHandle(file);
    }

    // The package step: spins for packageSpins rounds (or until released),
    // stopping early at a cancel, as the real one stops at the engine's next
    // report.
    HRESULT InstallPackage(std::wstring, std::wstring) override
    {
        packageCalls++;
        if (!packageWrites.empty())
            WriteAsThePackage(packageWrites);
        if (duringPackage)
            duringPackage();
        if (packageCancels)
            RequestInstallCancel();
        SetEvent(packageEntered);
        if (packageHeldUntilGo) {
            // Let go, the step makes its next report (or ends without one)
            // and is done, unless the report stops it.
            EXPECT_EQ(WaitForSingleObject(packageGo, kHangGuardMs), WAIT_OBJECT_0) << "the step was never let go";
            if (packageReportsAfterGo && OnInstallProgress(EngineProgress, 50, 0) == UnpackAbort)
                return E_ABORT;
            packageDone = true;
            return bCancelInstall ? E_ABORT : S_OK;
        }
        // A step that fails, or stops at its own cancel, reports it as the
        // real one does.
        if (packageFails) {
            OnInstallProgress(UnpackFailed, 10001, 0);
            return E_FAIL;
        }
        for (int i = 0; !packageRelease && (packageSpins < 0 || i < packageSpins); ++i) {
            if (bCancelInstall) {
                if (packageCancels)
                    OnInstallProgress(UnpackFailed, 10001, 0);
                return E_ABORT;
            }
            if (packageSpins < 0)
                Sleep(5);
            else
                YieldProcessor();
        }
        return bCancelInstall ? E_ABORT : S_OK;
    }

    // The after-install step: waits (at most afterInstallHoldMs) for a close
    // to come, then still takes a while: a close that ends the run before
    // the step has finished shows as an unfinished step.  A held step ends
    // only when the test releases it.
    void AfterInstall(int, bool) override
    {
        afterInstallStarted = true;
        SetEvent(afterInstallEntered);
        for (int waited = 0; !bStop && waited < afterInstallHoldMs; waited += 5)
            Sleep(5);
        // Held past the test's own wait for the close, which is the one to
        // tell a close that waits for the held step.
        if (afterInstallHeld) {
            EXPECT_EQ(WaitForSingleObject(afterInstallRelease, 2 * kHangGuardMs), WAIT_OBJECT_0)
                << "the held after-install step was never let go";
        }
        Sleep(afterInstallTailMs);
        afterInstallDone = true;
    }

    // The final report to a service that does not answer: it ends when the
    // test lets it.
    int ReportAndWait() override
    {
        if (!reportHangs)
            return RillvaneDazadSetupDlg::ReportAndWait();
        bReportDone = 0;
        SetEvent(reportEntered);
        EXPECT_EQ(WaitForSingleObject(reportRelease, kHangGuardMs), WAIT_OBJECT_0) << "the report was never let go";
        bReportDone = 1;
        return 0;
    }

    std::wstring GetDefaultInstallPath() override { return defaultPath; }
    bool FindInstalledVariant() override { return false; }
    bool IsNewInstall(const std::wstring&) override { return true; }

    HANDLE packageEntered = nullptr;
    HANDLE afterInstallEntered = nullptr;
    HANDLE afterInstallRelease = nullptr;
    bool afterInstallHeld = false;
    // The step waits for packageGo, then makes one engine report
    // (packageReportsAfterGo) or none and ends: packageDone.
    HANDLE packageGo = nullptr;
    bool packageHeldUntilGo = false;
    bool packageReportsAfterGo = false;
    std::atomic<bool> packageDone{false};
    std::atomic<int> packageCalls{0};
    std::atomic<bool> packageRelease{false};
    int packageSpins = -1;
    int afterInstallHoldMs = 0;
    int afterInstallTailMs = 0;
    std::atomic<bool> afterInstallStarted{false};
    std::atomic<bool> afterInstallDone{false};
    std::wstring defaultPath;
    // The package step writes this file, then ends as a cancelled step
    // (packageCancels) or a failed one (packageFails).
    std::wstring packageWrites;
    bool packageCancels = false;
    bool packageFails = false;
    // What others do while the step writes.
    std::function<void()> duringPackage;
    bool reportHangs = false;
    HANDLE reportEntered = nullptr;
    HANDLE reportRelease = nullptr;
};

// A one-run lock of this test's own, new for every call.
std::wstring FreshLockName()
{
    static int count = 0;
    return L"Global\\InstallCancelTest " + std::to_wstring(GetCurrentProcessId()) + L" " + std::to_wstring(++count);
}

// Whether another run could take the lock now; tried on a thread of its
// own, as another process's run would.
bool LockIsFree(const std::wstring& name)
{
    bool taken = false;
    std::thread([&] { taken = SingleRunLock(name).IsTaken(); }).join();
    return taken;
}

// An uninstall whose work runs until the test lets it end, and whose final
// report goes to a service that does not answer until the test lets it.
class HeldUninstallDlg : public RillvaneDazadSetupDlg
{
public:
    HeldUninstallDlg()
    {
        bInstallMode = 0;
        workRelease = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        reportEntered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        reportRelease = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    ~HeldUninstallDlg() override
    {
        SetEvent(workRelease);
        SetEvent(reportRelease);
        if (hUninstallThread && WaitForSingleObject(hUninstallThread, kHangGuardMs) != WAIT_OBJECT_0) {
            ADD_FAILURE() << "the uninstall worker did not end";
            TerminateThread(hUninstallThread, 1);
        }
        CloseHandle(workRelease);
        CloseHandle(reportEntered);
        CloseHandle(reportRelease);
    }

    void UninstallWork() override
    {
        EXPECT_EQ(WaitForSingleObject(workRelease, kHangGuardMs), WAIT_OBJECT_0) << "the work was never let go";
        bUninstallDone = 1;
    }

    int ReportAndWait() override
    {
        bReportDone = 0;
        SetEvent(reportEntered);
        EXPECT_EQ(WaitForSingleObject(reportRelease, kHangGuardMs), WAIT_OBJECT_0) << "the report was never let go";
        bReportDone = 1;
        return 0;
    }

    HANDLE workRelease = nullptr;
    HANDLE reportEntered = nullptr;
    HANDLE reportRelease = nullptr;
};

// The product's configuration with a company name of the test's own: a
// store uninstall deletes the company's folders under AppData and
// Documents.
class CompanyOfTheTest
{
public:
    explicit CompanyOfTheTest(std::string name) : m_saved(GetProductConfig())
    {
        GetProductConfig().reset(new Config(std::move(name)));
    }
    ~CompanyOfTheTest() { GetProductConfig() = m_saved; }

private:
    class Config : public RillvaneDazadProductConfig
    {
    public:
        explicit Config(std::string name) : m_name(std::move(name)) {}
        std::string GetCompanyName() const override { return m_name; }

    private:
        std::string m_name;
    };
    boost::shared_ptr<IProductConfig> m_saved;
};

bool Finished(HANDLE thread)
{
    return thread && WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
}

// Waits for the thread while this thread's window answers its messages;
// false at the hang guard.
bool WaitPumping(HANDLE thread)
{
    const ULONGLONG giveUpAt = GetTickCount64() + kHangGuardMs;
    for (;;) {
        const DWORD result = MsgWaitForMultipleObjects(1, &thread, FALSE, kHangGuardMs, QS_ALLINPUT);
        if (result == WAIT_OBJECT_0)
            return true;
        maintest::Pump();
        if (result != WAIT_OBJECT_0 + 1 || GetTickCount64() > giveUpAt)
            return false;
    }
}

// The visible box (a dialog-class window) that the window owns, whichever
// thread shows it; null when there is none.
struct OwnedBoxSearch
{
    HWND owner;
    HWND box;
};

BOOL CALLBACK FindOwnedBox(HWND window, LPARAM data)
{
    auto* search = reinterpret_cast<OwnedBoxSearch*>(data);
    wchar_t name[16] = {};
    if (GetWindow(window, GW_OWNER) != search->owner || !IsWindowVisible(window) || !GetClassNameW(window, name, 16) ||
        std::wstring(name) != L"#32770")
        return TRUE;
    search->box = window;
    return FALSE;
}

HWND OwnedBox(HWND owner)
{
    OwnedBoxSearch search{owner, nullptr};
    EnumWindows(&FindOwnedBox, reinterpret_cast<LPARAM>(&search));
    return search.box;
}

std::string ReadWholeFile(const std::wstring& path)
{
    std::ifstream file(WideToAnsi(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

} // namespace

TEST(InstallCancel, ACloseDuringThePackageStepEndsAfterTheWorkersLastStep)
{
    SilentRun silent;
    // The worker's log line after the stop takes its time.
    LogRecorder log("Install cancelled: the package step stopped", 800);
    Scratch folder(L"cancel_pkg");
    StubInstallDlg dialog(folder.Path());
    dialog.StartInstallWorker();
    ASSERT_NE(dialog.hInstallThread, nullptr);
    ASSERT_EQ(WaitForSingleObject(dialog.packageEntered, kHangGuardMs), WAIT_OBJECT_0);

    EXPECT_EQ(dialog.OnCloseRequest(), 0);
    // The close returned only after the worker had finished: its cancel
    // path's log line, page and result all came before.
    EXPECT_TRUE(Finished(dialog.hInstallThread));
    EXPECT_EQ(dialog.bCancelInstall, 1);
    EXPECT_FALSE(dialog.afterInstallStarted);
    EXPECT_EQ(dialog.eInstall, E_Install_Finished);
    EXPECT_EQ(dialog.nExitCode, 2) << "the run is cancelled, not failed";
    EXPECT_TRUE(LogRecorder::Contains("Install cancelled by the close request."));
    EXPECT_TRUE(LogRecorder::Contains("Install cancelled: the package step stopped, nothing after it runs."));
}

TEST(InstallCancel, ACloseAfterTheWorkersCheckLetsTheInstallFinish)
{
    SilentRun silent;
    LogRecorder log;
    Scratch folder(L"cancel_after");
    StubInstallDlg dialog(folder.Path());
    dialog.packageSpins = 0;
    // The step waits for the close (which comes once it has begun), then
    // still takes a while.
    dialog.afterInstallHoldMs = kHangGuardMs;
    dialog.afterInstallTailMs = 300;
    dialog.StartInstallWorker();
    ASSERT_EQ(WaitForSingleObject(dialog.afterInstallEntered, kHangGuardMs), WAIT_OBJECT_0);

    // The package step has ended and the worker is past its cancel check:
    // the close neither cancels nor ends the run under the after-install
    // step (the uninstall entry's writes).
    EXPECT_EQ(dialog.OnCloseRequest(), 0);
    EXPECT_TRUE(Finished(dialog.hInstallThread));
    EXPECT_TRUE(dialog.afterInstallDone) << "the close ended the run while the after-install step ran";
    EXPECT_EQ(dialog.bCancelInstall, 0) << "a cancel and a finished install at once";
    EXPECT_EQ(dialog.eInstall, E_Install_Finished);
    EXPECT_TRUE(LogRecorder::Contains("Close request after the package step: the install finishes first."));
    EXPECT_FALSE(LogRecorder::Contains("Install cancelled"));
    EXPECT_TRUE(LogRecorder::Contains("Finish(AfterInstall)"));
}

// The cancel question over a running install holds the worker at its next
// step, a report of the package step or the point where it commits to the
// install, for as long as the question is open: "Yes" then cancels it with
// nothing after the package step run, "No" lets the install finish.
TEST(InstallCancel, TheCancelQuestionHoldsTheWorkerAtItsNextStep)
{
    const struct {
        const char* step;
        bool report;
        const char* answer;
        WPARAM button;
    } kCases[] = {
        {"a report", true, "Yes", IDC_MSGBOX_BUTTON1},
        {"a report", true, "No", IDC_MSGBOX_BUTTON2},
        {"the commit point", false, "Yes", IDC_MSGBOX_BUTTON1},
        {"the commit point", false, "No", IDC_MSGBOX_BUTTON2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.step) + ", " + c.answer);
        InteractiveRun interactive;
        LogRecorder log;
        Scratch folder(L"cancel_held");
        StubInstallDlg dialog(folder.Path());
        dialog.CreateOwnWindow();
        dialog.packageHeldUntilGo = true;
        dialog.packageReportsAfterGo = c.report;
        dialog.StartInstallWorker();
        ASSERT_EQ(WaitForSingleObject(dialog.packageEntered, kHangGuardMs), WAIT_OBJECT_0);

        // The step is let go once the question is open; the answer comes
        // when the worker holds, or as soon as it has gone past its next
        // step.
        std::atomic<bool> passedBeforeAnswer{false};
        {
            maintest::BoxDriver answer(WM_COMMAND, c.button, [&](HWND) {
                SetEvent(dialog.packageGo);
                passedBeforeAnswer = c.report ? dialog.packageDone.load() : dialog.afterInstallStarted.load();
                return passedBeforeAnswer || LogRecorder::Contains("The install holds");
            });
            dialog.OnCloseRequest();
            ASSERT_TRUE(answer.Seen());
        }
        EXPECT_FALSE(passedBeforeAnswer) << "the worker went past its next step while the question was open";

        if (c.button == IDC_MSGBOX_BUTTON1) {
            EXPECT_TRUE(Finished(dialog.hInstallThread)) << "the close returned while the worker ran";
            EXPECT_EQ(dialog.bCancelInstall, 1);
            EXPECT_FALSE(dialog.afterInstallStarted);
            EXPECT_EQ(dialog.nExitCode, 2) << "the run is cancelled";
            EXPECT_TRUE(LogRecorder::Contains("Install cancelled: the package step stopped, nothing after it runs."));
        } else {
            ASSERT_EQ(WaitForSingleObject(dialog.hInstallThread, kHangGuardMs), WAIT_OBJECT_0);
            EXPECT_EQ(dialog.bCancelInstall, 0);
            EXPECT_TRUE(dialog.afterInstallDone);
            EXPECT_EQ(static_cast<int>(dialog.eRunOutcome.load()), static_cast<int>(RunOutcome::Succeeded));
            EXPECT_TRUE(LogRecorder::Contains("Finish(AfterInstall)"));
        }
    }
}

// Once the worker has committed to the install nothing can be cancelled:
// a close asks no question whose "Yes" could not be honoured, and the run
// ends as the install ends.
TEST(InstallCancel, ACloseOnceTheInstallHasCommittedAsksNothing)
{
    InteractiveRun interactive;
    LogRecorder log;
    Scratch folder(L"cancel_committed");
    StubInstallDlg dialog(folder.Path());
    dialog.CreateOwnWindow();
    dialog.packageSpins = 0;
    // The after-install step waits for the close.
    dialog.afterInstallHoldMs = kHangGuardMs;
    dialog.StartInstallWorker();
    ASSERT_EQ(WaitForSingleObject(dialog.afterInstallEntered, kHangGuardMs), WAIT_OBJECT_0);

    // A question would be answered "No".
    maintest::BoxDriver answer(WM_COMMAND, IDC_MSGBOX_BUTTON2);
    dialog.OnCloseRequest();
    EXPECT_FALSE(answer.Seen()) << "asked whether to cancel an install that can no longer be cancelled";
    EXPECT_TRUE(Finished(dialog.hInstallThread));
    EXPECT_TRUE(dialog.afterInstallDone);
    EXPECT_EQ(dialog.nExitCode, 0);
    EXPECT_TRUE(LogRecorder::Contains("Close request after the package step: the install finishes first."));
}

TEST(InstallCancel, ACloseAtTheEndOfThePackageStepIsOneOutcomeOrTheOther)
{
    // The close comes within a few hundred microseconds of the package
    // step's end, sometimes before, sometimes after: whichever side wins,
    // the run is either cancelled with nothing after the package step or a
    // whole install, and the close never returns before the worker ends.
    SilentRun silent;
    Scratch folder(L"cancel_race");
    int cancelled = 0;
    int finished = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        LogRecorder log;
        ResetCloseDeadline();
        StubInstallDlg dialog(folder.Path());
        dialog.packageSpins = 20000 + round * 4000;
        dialog.afterInstallTailMs = 20;
        dialog.StartInstallWorker();
        ASSERT_EQ(WaitForSingleObject(dialog.packageEntered, kHangGuardMs), WAIT_OBJECT_0);
        // A delay of its own in each round, around the step's length.
        for (int i = 0; i < 30000 + (round % 5) * 9000; ++i)
            YieldProcessor();
        dialog.OnCloseRequest();

        ASSERT_TRUE(Finished(dialog.hInstallThread)) << "the close returned while the worker ran";
        EXPECT_EQ(dialog.eInstall, E_Install_Finished);
        if (dialog.bCancelInstall) {
            ++cancelled;
            EXPECT_EQ(dialog.nExitCode, 2);
            EXPECT_FALSE(dialog.afterInstallStarted);
            EXPECT_TRUE(LogRecorder::Contains("Install cancelled: the package step stopped, nothing after it runs."));
            EXPECT_FALSE(LogRecorder::Contains("Finish(AfterInstall)"));
        } else {
            ++finished;
            EXPECT_TRUE(dialog.afterInstallDone);
            EXPECT_TRUE(LogRecorder::Contains("Finish(AfterInstall)"));
            EXPECT_FALSE(LogRecorder::Contains("Install cancelled: the package step stopped"));
        }
    }
    EXPECT_EQ(cancelled + finished, 20);
    std::printf("close at the package step's end: %d cancelled, %d finished\n", cancelled, finished);
}

TEST(InstallCancel, AWorkerThatOutlivesTheClosesDeadlineFailsTheRun)
{
    SilentRun silent;
    Scratch folder(L"cancel_outlived");
    StubInstallDlg dialog(folder.Path());
    dialog.packageSpins = 0;
    // Past its package step, so that the install goes on to finish; its
    // after-install step is held until the close has given up on it.
    dialog.afterInstallHeld = true;
    dialog.StartInstallWorker();
    ASSERT_EQ(WaitForSingleObject(dialog.afterInstallEntered, kHangGuardMs), WAIT_OBJECT_0);
    const std::wstring lockName = FreshLockName();
    SingleRunLock lock(lockName);
    ASSERT_TRUE(lock.IsTaken());
    dialog.pRunLock = &lock;
    // An earlier close request's deadline, nearly spent, is the one this
    // close keeps.
    ASSERT_TRUE(StartCloseDeadline(100));

    // The close gives up on the held worker at the deadline; a close that
    // waited for it would wait until the step is let go, which happens only
    // after the close returned (or at the hang guard, failing the test).
    std::future<void> closed = std::async(std::launch::async, [&] { dialog.OnCloseRequest(); });
    const bool closedWhileHeld = closed.wait_for(std::chrono::milliseconds(kHangGuardMs)) == std::future_status::ready;
    // The worker may still write: the next run stays out until the process
    // ends.
    EXPECT_FALSE(LockIsFree(lockName));

    // The install finishes afterwards, which changes nothing the caller is
    // told.
    SetEvent(dialog.afterInstallRelease);
    closed.wait();
    ASSERT_TRUE(closedWhileHeld) << "the close waited for the worker past its deadline";
    ASSERT_EQ(WaitForSingleObject(dialog.hInstallThread, kHangGuardMs), WAIT_OBJECT_0);
    EXPECT_TRUE(dialog.afterInstallDone);
    EXPECT_EQ(dialog.nExitCode, 1);
}

// Where the worker of a failed or cancelled install is held: at the end of
// its take-back (its "Took back" line) unless a case names another line.
constexpr const char* kTookBackLine = "Took back what the failed install wrote into";
// The close's line once its deadline has passed and it waits for the
// take-back.
constexpr const char* kCloseWaitsLine = "the close waits for it to end";
// A stall bound that a busy machine's delays stay well within, so that a
// close that gives up at it is told apart from one that waits longer.
constexpr DWORD kTestStallBoundMs = 2500;
// What a busy machine may add to the moment a close is seen to give up.
constexpr DWORD kGiveUpSlackMs = 1000;

// The worker of a failed or cancelled install, held at a line it logs
// until the test lets it go: the close's deadline passes meanwhile.  The
// folder is held and the take-back recorded as the install's check leaves
// them; the step writes one file.
struct HeldTakeBack
{
    // What the held worker does meanwhile: nothing, or steps of file work
    // as a take-back that moves on makes them, until the close starts or
    // until it is let go.
    enum class Steps { None, UntilTheCloseStarts, UntilLetGo };

    HeldTakeBack(const wchar_t* tag, bool cancels, const char* holdAt = kTookBackLine)
        : folder(tag), entered(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          release(CreateEventW(nullptr, TRUE, FALSE, nullptr)), log(holdAt, [this] { Hold(); }),
          dialog(folder.Path()), lock(lockName)
    {
        dialog.pRunLock = &lock;
        dialog.packageWrites = folder.Path() + L"\\product.dll";
        dialog.packageCancels = cancels;
        dialog.packageFails = !cancels;
    }
    ~HeldTakeBack()
    {
        SetEvent(release);
        dialog.packageRelease = true;
        SetEvent(dialog.packageGo);
        if (dialog.hInstallThread)
            WaitForSingleObject(dialog.hInstallThread, kHangGuardMs);
        CloseHandle(entered);
        CloseHandle(release);
    }
    void Start()
    {
        ASSERT_EQ(dialog.installFolder.Hold(), "");
        CreatedFolders nothingMade;
        dialog.installTakeBack.Record(dialog.installFolder, nothingMade);
        dialog.StartInstallWorker();
    }
    // A try of the install in the same window before the one the case
    // holds: its step fails and its take-back runs to its end unheld.
    void FailOnce()
    {
        holds = false;
        const bool cancels = dialog.packageCancels;
        dialog.packageCancels = false;
        dialog.packageFails = true;
        Start();
        ASSERT_EQ(WaitForSingleObject(dialog.hInstallThread, kHangGuardMs), WAIT_OBJECT_0);
        ASSERT_TRUE(LogRecorder::Contains(kTookBackLine));
        // The case waits for the next try's step.
        ResetEvent(dialog.packageEntered);
        dialog.packageCancels = cancels;
        dialog.packageFails = !cancels;
        dialog.eInstall = E_Install_Installing;
        holds = true;
    }
    // A close whose deadline, set by an earlier request, is nearly spent.
    std::future<void> CloseNearTheDeadline()
    {
        closeStarted = true;
        EXPECT_TRUE(StartCloseDeadline(100));
        return std::async(std::launch::async, [this] { dialog.OnCloseRequest(); });
    }

    SilentRun silent;
    Scratch folder;
    HANDLE entered;
    HANDLE release;
    std::atomic<bool> holds{true};
    Steps steps = Steps::None;
    std::atomic<bool> closeStarted{false};
    // When the held worker made its last step (read just before it).
    std::atomic<ULONGLONG> lastStepAt{0};
    LogRecorder log;
    StubInstallDlg dialog;
    const std::wstring lockName = FreshLockName();
    SingleRunLock lock;

private:
    // On the worker's thread, at the line held at.
    void Hold()
    {
        if (!holds)
            return;
        constexpr DWORD kStepEveryMs = 20;
        const ULONGLONG giveUpAt = GetTickCount64() + kHangGuardMs;
        for (bool first = true;; first = false) {
            const bool stepping = steps == Steps::UntilLetGo || (steps == Steps::UntilTheCloseStarts && !closeStarted);
            if (stepping) {
                lastStepAt = GetTickCount64();
                NoteFileWorkStep();
            }
            // Told once it has made its first step: a close the test starts
            // then comes after it.
            if (first)
                SetEvent(entered);
            const ULONGLONG now = GetTickCount64();
            if (now >= giveUpAt) {
                ADD_FAILURE() << "never let go";
                return;
            }
            const DWORD left = static_cast<DWORD>(giveUpAt - now);
            if (WaitForSingleObject(release, stepping ? std::min(left, kStepEveryMs) : left) == WAIT_OBJECT_0)
                return;
        }
    }
};

bool IsReady(std::future<void>& done)
{
    return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// A close's deadline never cuts a take-back off: the close waits past it
// until the take-back has ended, the one-run lock held meanwhile, and the
// run ends as the take-back's install did, cancelled or failed, and lets
// the next run in.  So it does for a take-back that moves on for longer
// than the stall bound, and for a worker that has ended its take-back but
// not yet itself.
TEST(InstallCancel, AClosePastItsDeadlineWaitsForTheTakeBackAndItsOutcome)
{
    using Steps = HeldTakeBack::Steps;
    const struct {
        const char* road;
        bool cancels;
        const char* holdAt;
        Steps steps;
        DWORD stallMs; // 0: the product's own bound
        int exitCode;
    } kCases[] = {
        {"a cancelled install", true, kTookBackLine, Steps::None, 0, 2},
        {"a failed install", false, kTookBackLine, Steps::None, 0, 1},
        {"a take-back that moves on past the stall bound", true, kTookBackLine, Steps::UntilLetGo, kTestStallBoundMs,
         2},
        {"a worker whose take-back has ended", true, "The end of the session is no longer held back.", Steps::None, 0,
         2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.road);
        HeldTakeBack run(L"cancel_long_take_back", c.cancels, c.holdAt);
        run.steps = c.steps;
        if (c.stallMs != 0)
            run.dialog.takeBackWatch.SetStallBound(c.stallMs);
        run.Start();
        ASSERT_EQ(WaitForSingleObject(run.entered, kHangGuardMs), WAIT_OBJECT_0);
        std::future<void> closed = run.CloseNearTheDeadline();
        ASSERT_TRUE(testsupport::WaitUntil([&] { return IsReady(closed) || LogRecorder::Contains(kCloseWaitsLine); }));
        // A take-back that moves on is still waited for at twice the stall
        // bound.
        const ULONGLONG waitedFrom = GetTickCount64();
        if (c.stallMs != 0) {
            ASSERT_TRUE(testsupport::WaitUntil(
                [&] { return IsReady(closed) || GetTickCount64() - waitedFrom >= 2ULL * c.stallMs; }));
        }
        const bool closedDuringTakeBack = IsReady(closed);
        EXPECT_FALSE(BeforeCloseDeadline());
        EXPECT_FALSE(LockIsFree(run.lockName)) << "let go while the take-back ran";

        SetEvent(run.release);
        closed.wait();
        EXPECT_FALSE(closedDuringTakeBack) << "the close cut the take-back off";
        EXPECT_EQ(run.dialog.nExitCode, c.exitCode);
        EXPECT_TRUE(LockIsFree(run.lockName)) << "the next run kept out once the work was over";
        EXPECT_TRUE(Entries(run.folder.Path()).empty());
        EXPECT_FALSE(LogRecorder::Contains("The worker did not finish before the close deadline."));
    }
}

// The close's patience has two bounds: a take-back that makes no progress
// for the stall bound (a drive that no longer answers) is given up at that
// bound, and one that has not begun when the deadline passes never begins
// in this run (a take-back begun as the process ends would be cut off
// anywhere), also on a second try after a failed one.  Either way the run
// has failed, and the one-run lock stays until the process ends.
TEST(InstallCancel, ACloseGivesUpOnATakeBackThatStallsOrHasNotBegun)
{
    const struct {
        const char* road;
        bool begun;
        bool secondTry;
        const char* line;
        std::vector<std::wstring> left;
    } kCases[] = {
        {"stalled", true, false, "The take-back has made no progress for", {}},
        {"not begun", false, false, "The run ends before its take-back began", {L"InstallerTemp", L"product.dll"}},
        {"not begun, on a second try after a failed one", false, true, "The run ends before its take-back began",
         {L"InstallerTemp", L"product.dll"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.road);
        HeldTakeBack run(L"cancel_stalled_take_back", true);
        run.dialog.takeBackWatch.SetStallBound(kTestStallBoundMs);
        // The take-back moves on until the close starts, then stalls: by
        // the time the close's deadline has passed it has stalled for a
        // while already.
        run.steps = HeldTakeBack::Steps::UntilTheCloseStarts;
        if (c.secondTry)
            run.FailOnce();
        // Not begun: the step itself is held, and ends only after the close.
        run.dialog.packageHeldUntilGo = !c.begun;
        run.Start();
        ASSERT_EQ(WaitForSingleObject(c.begun ? run.entered : run.dialog.packageEntered, kHangGuardMs),
                  WAIT_OBJECT_0);
        std::future<void> closed = run.CloseNearTheDeadline();
        const bool gaveUp = closed.wait_for(std::chrono::milliseconds(kHangGuardMs)) == std::future_status::ready;
        const ULONGLONG stalledFor = GetTickCount64() - run.lastStepAt;
        EXPECT_FALSE(LockIsFree(run.lockName)) << "let go while the worker could still write";

        SetEvent(run.release);
        SetEvent(run.dialog.packageGo);
        ASSERT_EQ(WaitForSingleObject(run.dialog.hInstallThread, kHangGuardMs), WAIT_OBJECT_0);
        ASSERT_TRUE(gaveUp) << "the close waited on";
        EXPECT_EQ(run.dialog.nExitCode, 1);
        EXPECT_TRUE(LogRecorder::Contains(c.line));
        EXPECT_EQ(Entries(run.folder.Path()), c.left);
        if (c.begun) {
            // At the bound after the take-back's last step, not a bound
            // after the close began to wait, nor later.
            EXPECT_GE(stalledFor, kTestStallBoundMs);
            EXPECT_LT(stalledFor, kTestStallBoundMs + kGiveUpSlackMs);
        }
    }
}

// The session may not end while the install changes the folder: while the
// files in use are moved aside, while the package step or its take-back
// runs, and after a step that succeeded until its uninstall entry is
// written (the last of the after-install step); before the step, and once
// the install or its take-back has ended, it may.
TEST(InstallCancel, TheSessionMayNotEndWhileTheStepOrItsTakeBackRuns)
{
    enum class Held { MovingAside, Step, TakeBack, UpToTheEntry };
    const struct {
        const char* held;
        Held at;
    } kCases[] = {
        {"moving the files in use aside", Held::MovingAside},
        {"the package step", Held::Step},
        {"the take-back", Held::TakeBack},
        {"the after-install step of a step that succeeded", Held::UpToTheEntry},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.held);
        // An earlier install's file, which the install moves aside first.
        ProductFiles files("main.exe");
        HeldTakeBack run(L"cancel_session_end", true, c.at == Held::MovingAside ? "move file 1" : kTookBackLine);
        WriteWholeFile(run.folder.Path() + L"\\main.exe", "1.0");
        run.dialog.packageHeldUntilGo = c.at == Held::Step;
        if (c.at == Held::UpToTheEntry) {
            run.dialog.packageCancels = false;
            run.dialog.packageSpins = 0;
            run.dialog.afterInstallHeld = true;
        }
        EXPECT_TRUE(run.dialog.AnswerSessionEndQuery()) << "before the step";
        run.Start();
        const HANDLE entered = c.at == Held::Step           ? run.dialog.packageEntered
                               : c.at == Held::UpToTheEntry ? run.dialog.afterInstallEntered
                                                            : run.entered;
        ASSERT_EQ(WaitForSingleObject(entered, kHangGuardMs), WAIT_OBJECT_0);
        EXPECT_FALSE(run.dialog.AnswerSessionEndQuery()) << "while it runs";
        // Until the entry is written, the journal that has the next run
        // write it stays too.
        if (c.at == Held::UpToTheEntry) {
            const std::vector<std::wstring> aside = Entries(run.folder.Path() + L"\\InstallerTemp");
            EXPECT_TRUE(std::any_of(aside.begin(), aside.end(), [](const std::wstring& name) {
                return name.size() > 8 && name.compare(name.size() - 8, 8, L".journal") == 0;
            })) << "no journal while the entry is not yet written";
        }

        SetEvent(run.dialog.packageGo);
        SetEvent(run.release);
        SetEvent(run.dialog.afterInstallRelease);
        ASSERT_EQ(WaitForSingleObject(run.dialog.hInstallThread, kHangGuardMs), WAIT_OBJECT_0);
        EXPECT_TRUE(run.dialog.AnswerSessionEndQuery()) << "once it has ended";
        EXPECT_TRUE(LogRecorder::Contains("The session was asked to end while the install changes its folder"));
        // A take-back leaves the earlier file as it was; a step that
        // succeeded leaves its own file beside it.
        if (c.at != Held::UpToTheEntry) {
            EXPECT_EQ(Entries(run.folder.Path()), std::vector<std::wstring>{L"main.exe"});
        }
    }
}

// The next install or uninstall may start as soon as this run's work, and
// the take-back of a cancelled install, is over, while the final report
// still waits for a service that does not answer; never while the worker
// can still write.
TEST(InstallCancel, TheOneRunLockIsLetGoOnceTheWorkIsOverBeforeTheFinalReport)
{
    const struct {
        const char* road;
        bool cancelled;
        std::vector<std::wstring> left;
        int exitCode;
    } kCases[] = {
        {"a finished install", false, {L"InstallerTemp", L"product.dll"}, 0},
        {"a cancelled install, once its take-back is done", true, {}, 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.road);
        SilentRun silent;
        LogRecorder log;
        Scratch folder(L"lock_release");
        const std::wstring lockName = FreshLockName();
        SingleRunLock lock(lockName);
        ASSERT_TRUE(lock.IsTaken());
        StubInstallDlg dialog(folder.Path());
        dialog.pRunLock = &lock;
        dialog.reportHangs = true;
        // As the install's check leaves it: the folder held, the take-back
        // recorded from the hold.
        ASSERT_EQ(dialog.installFolder.Hold(), "");
        CreatedFolders nothingMade;
        dialog.installTakeBack.Record(dialog.installFolder, nothingMade);
        dialog.packageWrites = folder.Path() + L"\\product.dll";
        dialog.packageHeldUntilGo = true;
        dialog.StartInstallWorker();
        ASSERT_EQ(WaitForSingleObject(dialog.packageEntered, kHangGuardMs), WAIT_OBJECT_0);
        if (!c.cancelled) {
            SetEvent(dialog.packageGo);
            ASSERT_EQ(WaitForSingleObject(dialog.hInstallThread, kHangGuardMs), WAIT_OBJECT_0);
        }

        std::future<void> closed = std::async(std::launch::async, [&] { dialog.OnCloseRequest(); });
        if (c.cancelled) {
            // The close has cancelled the step and waits for the worker,
            // which has yet to take back what it wrote.
            ASSERT_TRUE(testsupport::WaitUntil(
                [] { return LogRecorder::Contains("Waiting for the install worker to finish."); }));
            EXPECT_FALSE(LockIsFree(lockName)) << "let go while the worker could still write";
            SetEvent(dialog.packageGo);
        }
        ASSERT_EQ(WaitForSingleObject(dialog.reportEntered, kHangGuardMs), WAIT_OBJECT_0);
        EXPECT_TRUE(LockIsFree(lockName)) << "the final report holds the next run back";
        EXPECT_EQ(Entries(folder.Path()), c.left);
        EXPECT_TRUE(LogRecorder::Contains("The work is over: the one-run lock is let go."));

        SetEvent(dialog.reportRelease);
        closed.wait();
        EXPECT_EQ(dialog.nExitCode, c.exitCode);
    }
}

// An uninstall lets the next run in only once nothing of it can change the
// disk any more: a close that comes while its work runs keeps the lock
// until the work has ended, and a store uninstall keeps it past the final
// report until the close has deleted the store's data folders again.
TEST(InstallCancel, AnUninstallKeepsTheOneRunLockUntilItsWorkAndItsStoreFoldersAreDone)
{
    const std::string company = "Dazad Unit Store " + std::to_string(GetCurrentProcessId());
    const std::wstring appDataFolder = GetAppDataFolderPath() + L"\\" + AnsiToWide(company);
    const std::wstring documentsFolder = GetDocumentsFolderPath() + L"\\" + AnsiToWide(company);
    const struct {
        const char* road;
        bool workRuns;  // the close comes while the work runs
        bool fromStore;
        bool freeDuringReport;
    } kCases[] = {
        {"a close while the work runs", true, false, true},
        {"a store uninstall's close", false, true, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.road);
        optionstest::OptionsFromArgs uninstall({L"setup.exe", L"/uninstall", L"/silent"});
        CompanyOfTheTest ownCompany(company);
        CreateDirectoryTree(appDataFolder + L"\\Settings");
        CreateDirectoryTree(documentsFolder + L"\\Profiles");
        const std::wstring lockName = FreshLockName();
        SingleRunLock lock(lockName);
        ASSERT_TRUE(lock.IsTaken());
        HeldUninstallDlg dialog;
        dialog.pRunLock = &lock;
        dialog.bFromStore = c.fromStore ? 1 : 0;
        // What is over at the moment the lock is let go.
        bool workOver = false;
        bool storeFoldersGone = false;
        LogRecorder log("The work is over: the one-run lock is let go.", [&] {
            workOver = !dialog.hUninstallThread || WaitForSingleObject(dialog.hUninstallThread, 0) == WAIT_OBJECT_0;
            storeFoldersGone = !PathFileExistsW(appDataFolder.c_str()) && !PathFileExistsW(documentsFolder.c_str());
        });
        if (c.workRuns)
            dialog.StartUninstallWorker();

        std::future<void> closed = std::async(std::launch::async, [&] { dialog.OnCloseRequest(); });
        if (c.workRuns) {
            ASSERT_TRUE(testsupport::WaitUntil(
                [] { return LogRecorder::Contains("Waiting for the uninstall worker to finish."); }));
            EXPECT_FALSE(LockIsFree(lockName)) << "let go while the work could still delete";
            SetEvent(dialog.workRelease);
        }
        ASSERT_EQ(WaitForSingleObject(dialog.reportEntered, kHangGuardMs), WAIT_OBJECT_0);
        EXPECT_EQ(LockIsFree(lockName), c.freeDuringReport);
        SetEvent(dialog.reportRelease);
        closed.wait();

        EXPECT_TRUE(LockIsFree(lockName));
        EXPECT_TRUE(workOver);
        EXPECT_EQ(storeFoldersGone, c.fromStore);
        DeleteDirectoryTree(appDataFolder);
        DeleteDirectoryTree(documentsFolder);
        ResetCloseDeadline();
    }
}

// The install folder stays held while a failed install takes back what it
// wrote and puts back the files it replaced, through the install's own
// steps: no folder of its path can be renamed away meanwhile.  It is let
// go only then.
TEST(InstallCancel, AFailedInstallLetsGoOfItsFolderOnlyOnceItsFilesAreBack)
{
    SilentRun silent;
    Scratch folder(L"cancel_hold_order");
    const std::wstring readme = folder.Path() + L"\\readme.txt";
    const std::wstring product = folder.Path() + L"\\product.dll";
    WriteWholeFile(readme, "1.0");
    StubInstallDlg dialog(folder.Path());
    // At the moment the replaced file is back.
    bool putBack = false;
    bool writtenGone = false;
    bool heldThen = false;
    LogRecorder log("Put back the 1 files", [&] {
        putBack = true;
        writtenGone = !PathFileExistsW(product.c_str());
        const std::wstring renamed = folder.Path() + L" was";
        heldThen = !MoveFileW(folder.Path().c_str(), renamed.c_str());
        if (!heldThen)
            MoveFileW(renamed.c_str(), folder.Path().c_str());
    });
    // As the install's check leaves it: the folder held, the take-back
    // recorded from the hold.
    ASSERT_EQ(dialog.installFolder.Hold(), "");
    CreatedFolders nothingMade;
    dialog.installTakeBack.Record(dialog.installFolder, nothingMade);
    dialog.packageWrites = product;
    // The step replaces the earlier file as the engine does, then fails.
    dialog.duringPackage = [&] {
        EXPECT_TRUE(dialog.replacedFiles.MoveAside(readme));
        dialog.WriteAsThePackage(readme);
    };
    dialog.packageFails = true;
    dialog.InstallWorker();

    EXPECT_TRUE(putBack);
    EXPECT_TRUE(writtenGone) << "put back before what the step wrote was taken back";
    EXPECT_TRUE(heldThen) << "the folder was let go before its files were back";
    std::ifstream back(WideToAnsi(readme), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(back), {}), "1.0");
    EXPECT_TRUE(LogRecorder::Contains("Took back what the failed install wrote into"));
    const std::wstring renamed = folder.Path() + L" was";
    EXPECT_TRUE(MoveFileW(folder.Path().c_str(), renamed.c_str())) << "still held after the install";
    MoveFileW(renamed.c_str(), folder.Path().c_str());
}

// A failed install tells its failure once it has been taken back: when its
// box opens, the earlier file is back, what the step wrote is gone, the end
// of the session is no longer held: nothing that moves files waits on the
// person who answers the box.  A silent run, a cancelled one and one
// whose window a close has hidden first tell nobody.  Every one has counted
// the page's progress (and the caller's, with "/output_progress") back to 0
// with the files its take-back returned.
TEST(InstallCancel, TheFailureBoxOpensOnceTheFolderIsAsItWas)
{
    const wchar_t* kMapping = L"InstallCancelFailureBox";
    const struct {
        const char* road;
        bool silent;
        bool cancels;
        bool closedBeforeTheBox;
        // The chosen folder has gone and the default one has no room for
        // the steps: the step fails before it begins.
        bool folderGone;
        bool box;
        int exitCode;
    } kCases[] = {
        {"a failed install", false, false, false, false, true, 1},
        {"a failed silent install", true, false, false, false, false, 1},
        {"a cancelled install", false, true, false, false, false, 2},
        {"a failed install closed before its box", false, false, true, false, false, 1},
        {"an install whose folder has gone", false, false, false, true, true, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.road);
        InteractiveRun deadline;
        std::vector<std::wstring> args = {L"setup.exe", L"/install", std::wstring(L"/output_progress:") + kMapping};
        if (c.silent)
            args.push_back(L"/silent");
        optionstest::OptionsFromArgs options(args);
        HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, kMapping);
        char* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
        LogRecorder log;
        Scratch folder(L"failure_box");
        const std::wstring readme = folder.Path() + L"\\readme.txt";
        WriteWholeFile(readme, "1.0");
        StubInstallDlg dialog(c.folderGone ? folder.Path() + L"\\gone\\Rillvane" : folder.Path());
        dialog.CreateOwnWindow();
        ASSERT_TRUE(dialog.OpenProgressMemory(kMapping));
        if (!c.folderGone) {
            ASSERT_EQ(dialog.installFolder.Hold(), "");
            CreatedFolders nothingMade;
            dialog.installTakeBack.Record(dialog.installFolder, nothingMade);
            dialog.packageWrites = folder.Path() + L"\\product.dll";
            // The step replaces the earlier file, gets near its end and
            // fails (or stops at the cancel).
            dialog.duringPackage = [&] {
                EXPECT_TRUE(dialog.replacedFiles.MoveAside(readme));
                dialog.WriteAsThePackage(readme);
                dialog.OnInstallProgress(EngineProgress, 98, 0);
            };
        }
        dialog.packageFails = !c.cancels;
        dialog.packageCancels = c.cancels;

        // What the box's reader finds as it opens; the box is then answered.
        std::atomic<bool> stop{false};
        std::atomic<bool> seen{false};
        std::vector<std::wstring> entriesThen;
        std::string readmeThen;
        bool sessionHeldThen = true;
        std::thread reader([&] {
            HWND box = nullptr;
            testsupport::WaitUntil([&] { return stop || (box = OwnedBox(dialog.GetHwnd())) != nullptr; });
            if (!box)
                return;
            entriesThen = Entries(folder.Path());
            readmeThen = ReadWholeFile(readme);
            sessionHeldThen = dialog.bSessionEndHeld;
            seen = true;
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        });
        dialog.StartInstallWorker();
        // The window's thread answers meanwhile, as the setup window's does;
        // one that a close reaches first has not yet seen the worker's word.
        const bool ended = c.closedBeforeTheBox ? WaitForSingleObject(dialog.hInstallThread, kHangGuardMs) == WAIT_OBJECT_0
                                                : WaitPumping(dialog.hInstallThread);
        if (c.closedBeforeTheBox)
            dialog.OnCloseRequest();
        maintest::Pump();
        stop = true;
        reader.join();
        ASSERT_TRUE(ended);
        if (!c.closedBeforeTheBox)
            dialog.OnCloseRequest();

        EXPECT_EQ(seen.load(), c.box);
        if (c.box) {
            EXPECT_EQ(entriesThen, std::vector<std::wstring>{L"readme.txt"}) << "the box opened before the take-back";
            EXPECT_EQ(readmeThen, "1.0") << "the box opened before the earlier file was back";
            EXPECT_FALSE(sessionHeldThen) << "the end of the session was held while the box waited";
        }
        EXPECT_EQ(Entries(folder.Path()), std::vector<std::wstring>{L"readme.txt"});
        EXPECT_EQ(ReadWholeFile(readme), "1.0");
        EXPECT_EQ(dialog.nExitCode, c.exitCode);
        EXPECT_EQ(dialog.nProgress, 0) << "the take-back's steps did not count the page back";
        EXPECT_STREQ(view, "pos:0");
        dialog.CloseProgressMemory();
        UnmapViewOfFile(view);
        CloseHandle(mapping);
    }
}

// The exit code tells how the last try of the install ended: a failed try
// that is tried again and then installs ends the run well.
TEST(InstallCancel, TheLastTryOfTheInstallGivesTheExitCode)
{
    // Whether each try's package step fails.
    const std::vector<std::vector<bool>> runs = {
        {true},
        {true, false},
    };
    std::vector<int> exitCodes;
    for (const std::vector<bool>& tries : runs) {
        SilentRun silent;
        Scratch folder(L"cancel_tries");
        StubInstallDlg dialog(folder.Path());
        dialog.packageSpins = 0;
        for (const bool fails : tries) {
            dialog.packageFails = fails;
            dialog.eInstall = E_Install_Installing;
            dialog.StartInstallWorker();
            ASSERT_EQ(WaitForSingleObject(dialog.hInstallThread, kHangGuardMs), WAIT_OBJECT_0);
        }
        dialog.OnCloseRequest();
        exitCodes.push_back(dialog.nExitCode);
    }
    EXPECT_EQ(exitCodes, (std::vector<int>{1, 0}));
}

TEST(InstallCancel, AnEmptyInstallFolderEndsInDirWriteErrorAndCreatesNothingHere)
{
    SilentRun silent;
    LogRecorder log;
    Scratch here(L"cancel_cwd");
    CurrentFolder current(here.Path());
    // The chosen folder is gone and Program Files is unknown.
    StubInstallDlg dialog(here.Path() + L"\\gone\\Rillvane");
    dialog.defaultPath = L"";
    dialog.packageSpins = 0;
    dialog.InstallWorker();

    EXPECT_EQ(GetPackageErrorCode(), static_cast<int>(PackageError::DirWriteError));
    EXPECT_EQ(dialog.packageCalls, 0);
    EXPECT_FALSE(dialog.afterInstallStarted);
    EXPECT_EQ(dialog.eInstall, E_Install_Finished);
    EXPECT_TRUE(Entries(here.Path()).empty()) << "made relative to the current folder";
    EXPECT_TRUE(LogRecorder::Contains("is empty, not a full path or too long: nothing is installed."));
    EXPECT_TRUE(LogRecorder::Contains("Install failed: package error 10002 (DirWriteError)."));

    // The step itself refuses such folders too.
    for (const wchar_t* folder : {L"", L"Rillvane", L"sub\\Rillvane", L"\\Rillvane", L"C:Rillvane"}) {
        BYTE restart = 1;
        InstallFolder named;
        named.Name(folder);
        EXPECT_FALSE(dialog.MoveLockedFilesAside(named, restart)) << folder;
        EXPECT_EQ(restart, 0);
    }
    EXPECT_TRUE(Entries(here.Path()).empty()) << "made relative to the current folder";
}

TEST(InstallCancel, AGoneFolderFallsBackToADefaultFolderThatMeetsTheSameCheck)
{
    SilentRun silent;
    LogRecorder log;
    Scratch base(L"cancel_default");
    const std::wstring notes = base.Path() + L"\\notes.txt";
    WriteWholeFile(notes, "my notes");
    StubInstallDlg dialog(base.Path() + L"\\gone\\Rillvane");
    dialog.defaultPath = base.Path();
    dialog.packageSpins = 0;
    dialog.InstallWorker();

    EXPECT_EQ(dialog.packageCalls, 0);
    EXPECT_FALSE(dialog.afterInstallStarted);
    EXPECT_EQ(dialog.eInstall, E_Install_Finished);
    EXPECT_EQ(Entries(base.Path()), std::vector<std::wstring>{L"notes.txt"});
    EXPECT_TRUE(LogRecorder::Contains("already holds files and is no install of this product."));
}

// The default folder meets the room check too: the package's longest item,
// as the check listed it, must fit below it.  One that leaves no room is
// refused before anything is made there.
TEST(InstallCancel, AGoneFolderFallsBackToADefaultFolderThatMustHaveRoomForThePackagesItems)
{
    SilentRun silent;
    LogRecorder log;
    Scratch base(L"cancel_default_room");
    StubInstallDlg dialog(base.Path() + L"\\gone\\Rillvane");
    dialog.defaultPath = base.Path() + L"\\Programs\\Tarnix\\Rillvane";
    // One character too long below the default folder.
    dialog.strPackageLongestItem = std::wstring(MAX_PATH - dialog.defaultPath.size(), L'i');
    dialog.packageSpins = 0;
    dialog.InstallWorker();

    EXPECT_EQ(dialog.packageCalls, 0);
    EXPECT_FALSE(dialog.afterInstallStarted);
    EXPECT_EQ(dialog.eInstall, E_Install_Finished);
    EXPECT_TRUE(Entries(base.Path()).empty());
    EXPECT_TRUE(LogRecorder::Contains("leaves no room for the package's item iii"));
}

// What the package step wrote into a folder that the check found empty is
// taken back, whether the step failed or a close cancelled it: the same
// command can then install there.  The run is a cancelled one only when the
// cancel stopped the step: a step that failed by itself, also while a
// cancel came, has failed.
TEST(InstallCancel, AFailedOrCancelledInstallTakesBackWhatItWroteIntoAFolderFoundEmpty)
{
    const struct {
        const char* kind;
        bool cancels;
        bool fails;
        RunOutcome outcome;
    } kCases[] = {
        {"failed", false, true, RunOutcome::Failed},
        {"cancelled", true, false, RunOutcome::Cancelled},
        {"failed by itself while cancelled", true, true, RunOutcome::Failed},
    };
    for (const auto& c : kCases) {
        SilentRun silent;
        LogRecorder log;
        Scratch folder(L"cancel_take_back");
        Scratch beside(L"cancel_beside");
        WriteWholeFile(beside.Path() + L"\\mine.txt", "mine");
        StubInstallDlg dialog(folder.Path());
        // As the install's check leaves it: the folder held, the take-back
        // recorded from the hold.
        ASSERT_EQ(dialog.installFolder.Hold(), "");
        CreatedFolders nothingMade;
        dialog.installTakeBack.Record(dialog.installFolder, nothingMade);
        dialog.packageWrites = folder.Path() + L"\\product.dll";
        dialog.packageCancels = c.cancels;
        dialog.packageFails = c.fails;
        dialog.InstallWorker();

        EXPECT_EQ(dialog.packageCalls, 1) << c.kind;
        EXPECT_FALSE(dialog.afterInstallStarted) << c.kind;
        // The aside folder of this run goes too.
        EXPECT_TRUE(Entries(folder.Path()).empty()) << c.kind;
        EXPECT_EQ(Entries(beside.Path()), std::vector<std::wstring>{L"mine.txt"}) << c.kind;
        EXPECT_TRUE(LogRecorder::Contains("Took back what the failed install wrote into")) << c.kind;
        EXPECT_EQ(static_cast<int>(dialog.eRunOutcome.load()), static_cast<int>(c.outcome)) << c.kind;
    }
}

// The default folder that takes the place of a gone one is made by this
// run: a failed or cancelled install takes it back with the parents it made,
// and leaves what was there before.
TEST(InstallCancel, AFailedOrCancelledInstallIntoTheDefaultFolderTakesBackTheFoldersItMade)
{
    for (const bool cancel : {false, true}) {
        SilentRun silent;
        LogRecorder log;
        Scratch base(L"cancel_made");
        WriteWholeFile(base.Path() + L"\\mine.txt", "mine");
        StubInstallDlg dialog(base.Path() + L"\\gone\\Rillvane");
        dialog.defaultPath = base.Path() + L"\\Programs\\Tarnix\\Rillvane";
        dialog.packageWrites = dialog.defaultPath + L"\\product.dll";
        dialog.packageCancels = cancel;
        dialog.packageFails = !cancel;
        dialog.InstallWorker();

        EXPECT_EQ(dialog.packageCalls, 1) << cancel;
        EXPECT_FALSE(dialog.afterInstallStarted) << cancel;
        EXPECT_EQ(Entries(base.Path()), std::vector<std::wstring>{L"mine.txt"}) << cancel;
        EXPECT_TRUE(LogRecorder::Contains("Took back what the failed install wrote into")) << cancel;
    }
}

// While the step writes, no folder of the install folder's path can be
// renamed away to put a link in its place; once the install is over they
// can, and a failed install still takes back the folders it made.
TEST(InstallCancel, TheInstallFoldersPathIsHeldWhileThePackageStepWrites)
{
    for (const bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "failed install" : "finished install");
        SilentRun silent;
        LogRecorder log;
        Scratch base(L"cancel_held_path");
        WriteWholeFile(base.Path() + L"\\mine.txt", "mine");
        StubInstallDlg dialog(base.Path() + L"\\gone\\Rillvane");
        dialog.defaultPath = base.Path() + L"\\Programs\\Tarnix\\Rillvane";
        dialog.packageWrites = dialog.defaultPath + L"\\product.dll";
        dialog.packageFails = fails;
        dialog.packageSpins = 0;
        const std::vector<std::wstring> path = {dialog.defaultPath, base.Path() + L"\\Programs", base.Path()};
        std::vector<std::wstring> renamedDuringStep;
        dialog.duringPackage = [&] {
            for (const std::wstring& folder : path)
                if (MoveFileW(folder.c_str(), (folder + L" was").c_str()))
                    renamedDuringStep.push_back(folder);
        };
        dialog.InstallWorker();

        EXPECT_EQ(dialog.packageCalls, 1);
        EXPECT_TRUE(renamedDuringStep.empty()) << renamedDuringStep.size() << " folder(s) renamed while the step wrote";
        if (fails) {
            EXPECT_EQ(Entries(base.Path()), std::vector<std::wstring>{L"mine.txt"});
            EXPECT_TRUE(LogRecorder::Contains("Took back what the failed install wrote into"));
        } else {
            EXPECT_TRUE(MoveFileW(dialog.defaultPath.c_str(), (dialog.defaultPath + L" was").c_str()))
                << "still held after the install";
        }
    }
}

// A folder of the path that cannot be held (here one that someone has open
// to rename it) is refused before the step writes anything.
TEST(InstallCancel, AnInstallFolderWhosePathCannotBeHeldIsRefused)
{
    SilentRun silent;
    LogRecorder log;
    Scratch base(L"cancel_unheld");
    const std::wstring programs = base.Path() + L"\\Programs";
    CreateDirectoryTree(programs);
    StubInstallDlg dialog(base.Path() + L"\\gone\\Rillvane");
    dialog.defaultPath = programs + L"\\Tarnix\\Rillvane";
    dialog.packageFails = true;
    {
        HANDLE renaming = CreateFileW(programs.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        ASSERT_NE(renaming, INVALID_HANDLE_VALUE);
        dialog.InstallWorker();
        CloseHandle(renaming);
    }

    EXPECT_EQ(dialog.packageCalls, 0);
    EXPECT_TRUE(LogRecorder::Contains("Install target refused: install folder cannot be held"));
    EXPECT_EQ(static_cast<int>(dialog.eRunOutcome.load()), static_cast<int>(RunOutcome::Failed));
    // The folders made for it go again.
    EXPECT_TRUE(Entries(programs).empty());
}

TEST(InstallCancel, AnInstallFolderWhosePathsOverflowEndsInDirWriteError)
{
    SilentRun silent;
    LogRecorder log;
    ProductFiles files("main.exe, data\\core.dll");
    Scratch here(L"cancel_cwd");
    Scratch base(L"cancel_long");
    CurrentFolder current(here.Path());
    // A folder that exists, with room for its own files but not for
    // <folder>\InstallerTemp\<GUID>.
    std::wstring folder = base.Path();
    while (folder.size() < 225)
        folder += L"\\" + std::wstring(std::min<size_t>(40, 225 - folder.size()), L'd');
    CreateDirectoryTree(folder + L"\\data");
    ASSERT_NE(GetFileAttributesW((folder + L"\\data").c_str()), INVALID_FILE_ATTRIBUTES) << folder.size();
    for (const wchar_t* name : {L"\\main.exe", L"\\data\\core.dll"})
        CloseHandle(CreateFileW((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));

    // The step: nothing moved, nothing made, above all not here.
    StubInstallDlg dialog(folder);
    dialog.packageSpins = 0;
    BYTE restart = 1;
    ASSERT_EQ(dialog.installFolder.Hold(), "");
    EXPECT_FALSE(dialog.MoveLockedFilesAside(dialog.installFolder, restart));
    EXPECT_TRUE(Entries(here.Path()).empty()) << "moved to bare names in the current folder";
    EXPECT_EQ(GetFileAttributesW((folder + L"\\InstallerTemp").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesW((folder + L"\\main.exe").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesW((folder + L"\\data\\core.dll").c_str()), INVALID_FILE_ATTRIBUTES);

    // The worker: the package step ends in DirWriteError before it starts.
    dialog.InstallWorker();
    EXPECT_EQ(GetPackageErrorCode(), static_cast<int>(PackageError::DirWriteError));
    EXPECT_EQ(dialog.packageCalls, 0);
    EXPECT_TRUE(Entries(here.Path()).empty());
    EXPECT_NE(GetFileAttributesW((folder + L"\\main.exe").c_str()), INVALID_FILE_ATTRIBUTES);
}

// The package step gets the folder whole: one whose path does not fit is
// refused before anything is made, never installed into under its path cut
// short to a folder nobody chose.
TEST(InstallCancel, ThePackageStepGetsTheFolderUncut)
{
    SilentRun silent;
    Scratch base(L"cancel_uncut");
    std::wstring folder = base.Path();
    while (folder.size() < MAX_PATH + 5)
        folder += L"\\" + std::wstring(std::min<size_t>(40, MAX_PATH + 5 - folder.size()), L'u');
    const std::wstring cutShort = folder.substr(0, MAX_PATH - 1);
    // No archive: the step fails whatever folder it reaches, and shows
    // which one by what it made.
    packagetest::SetupImage image;
    image.strPayload = "no archive";
    const std::wstring setupFile = base.Path() + L"\\setup.exe";
    ASSERT_TRUE(packagetest::WriteBytes(setupFile, image.Build()));

    RillvaneDazadSetupDlg dialog;
    dialog.strSetupFile = setupFile;
    EXPECT_TRUE(FAILED(dialog.InstallPackage(setupFile, folder)));
    EXPECT_EQ(GetPackageErrorCode(), static_cast<int>(PackageError::DirWriteError));
    EXPECT_EQ(GetFileAttributesW(cutShort.c_str()), INVALID_FILE_ATTRIBUTES) << "made the folder cut short";
    EXPECT_EQ(Entries(base.Path()), std::vector<std::wstring>{L"setup.exe"});
}

TEST(InstallCancel, FilesInUseGoBelowAFullFolderOnly)
{
    // The ordinary case still moves the listed files aside.
    SilentRun silent;
    ProductFiles files("main.exe");
    Scratch folder(L"cancel_aside");
    CloseHandle(CreateFileW((folder.Path() + L"\\main.exe").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                            nullptr));
    StubInstallDlg dialog(folder.Path());
    BYTE restart = 1;
    ASSERT_EQ(dialog.installFolder.Hold(), "");
    EXPECT_TRUE(dialog.MoveLockedFilesAside(dialog.installFolder, restart));
    EXPECT_EQ(GetFileAttributesW((folder.Path() + L"\\main.exe").c_str()), INVALID_FILE_ATTRIBUTES);
    std::vector<std::wstring> aside = Entries(folder.Path() + L"\\InstallerTemp");
    std::sort(aside.begin(), aside.end());
    // The run's aside folder, and beside it the journal from which a later
    // run would finish this one.
    ASSERT_EQ(aside.size(), 2u);
    EXPECT_EQ(aside[1], aside[0] + L".journal");
    EXPECT_EQ(Entries(folder.Path() + L"\\InstallerTemp\\" + aside[0]), std::vector<std::wstring>{L"0"});
    EXPECT_EQ(Entries(folder.Path() + L"\\InstallerTemp\\" + aside[0] + L"\\0"), std::vector<std::wstring>{L"main.exe"});
    dialog.installJournal.End(false);
}

TEST(InstallCancel, ACancelStopsThePayloadCopyToo)
{
    StubInstallDlg dialog(L"C:\\unused");
    EXPECT_EQ(dialog.OnInstallProgress(PayloadCopy, 10, 0), 1);
    dialog.bCancelInstall = 1;
    EXPECT_EQ(dialog.OnInstallProgress(PayloadCopy, 20, 0), UnpackAbort);
    EXPECT_EQ(dialog.nProgress, 0) << "the copy's steps move no progress bar";
}
