#pragma once
// Helpers of the main window tests: the dialog on a real window (under
// Xvfb) built as its initialisation builds it up to the controls, a product
// configuration with other flags, options from a command line, a log
// recorder, and a driver thread that ends the dialog box a step shows.
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "OptionsTestSupport.h"
#include "foundation/Log.h"
#include "support/LogRecorder.h"
#include "support/WaitUntil.h"
#include "setup/ProductConfig.h"
#include "setup/RillvaneDazadSetupDlg.h"
#include "setup/SetupOptions.h"
#include "setup/WebPage.h"
#include "skinui/AppInstance.h"
#include "skinui/CommonCtrl.h"
#include "skinui/LangText.h"

namespace maintest {

constexpr LANGID kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
constexpr LANGID kFrench = MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH);

// The product's configuration with other feature and option flags, and
// optionally the large uninstall window with its reasons and recommended
// apps; the real one comes back at the end.
class ConfigFlags
{
public:
    ConfigFlags(int features, int options, bool largeUninstall = false, std::vector<UninstallReason> reasons = {},
                std::vector<RecommendedApp> apps = {})
        : m_saved(GetProductConfig())
    {
        GetProductConfig().reset(new Config(features, options, largeUninstall, std::move(reasons), std::move(apps)));
    }
    ~ConfigFlags() { GetProductConfig() = m_saved; }
    ConfigFlags(const ConfigFlags&) = delete;
    ConfigFlags& operator=(const ConfigFlags&) = delete;

private:
    class Config : public RillvaneDazadProductConfig
    {
    public:
        Config(int features, int options, bool large, std::vector<UninstallReason> reasons,
               std::vector<RecommendedApp> apps)
            : m_features(features), m_options(options), m_large(large), m_reasons(std::move(reasons)),
              m_apps(std::move(apps))
        {
        }
        int GetFeatureFlags() const override { return m_features; }
        int GetOptionFlags() const override { return m_options; }
        bool UseLargeUninstallWindow() const override { return m_large; }
        std::vector<UninstallReason> GetUninstallReasons() const override { return m_reasons; }
        std::vector<RecommendedApp> GetRecommendedApps() const override { return m_apps; }

    private:
        int m_features, m_options;
        bool m_large;
        std::vector<UninstallReason> m_reasons;
        std::vector<RecommendedApp> m_apps;
    };

    boost::shared_ptr<IProductConfig> m_saved;
};

// A configuration of the test's own (made with new, of its concrete type,
// which alone knows how to destroy it); the one before comes back at the end.
class ConfigSwap
{
public:
    template <class Config>
    explicit ConfigSwap(Config* config) : m_saved(GetProductConfig())
    {
        GetProductConfig().reset(config);
    }
    ~ConfigSwap() { GetProductConfig() = m_saved; }
    ConfigSwap(const ConfigSwap&) = delete;
    ConfigSwap& operator=(const ConfigSwap&) = delete;

private:
    boost::shared_ptr<IProductConfig> m_saved;
};

// Takes every address the dialog opens instead of a browser.
class OpenedPages
{
public:
    OpenedPages() : m_before(SetWebPageOpener(&OpenedPages::Record)) { Pages().clear(); }
    ~OpenedPages() { SetWebPageOpener(m_before); }
    OpenedPages(const OpenedPages&) = delete;
    OpenedPages& operator=(const OpenedPages&) = delete;

    static std::vector<std::wstring>& Pages()
    {
        static std::vector<std::wstring> pages;
        return pages;
    }

private:
    static HINSTANCE Record(const std::wstring& address)
    {
        Pages().push_back(address);
        return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
    }

    WebPageOpener m_before;
};

// Options as a command line gives them; the default options afterwards.
using optionstest::OptionsFromArgs;

using testsupport::LogRecorder;

// The setup dialog on a plain top-level window that hands it the messages a
// dialog gets, without the initialisation's threads and statistics.
class WindowedDlg : public RillvaneDazadSetupDlg
{
public:
    // W x H: the install window or the small uninstall window; the large
    // uninstall window is 750 x 568.
    WindowedDlg(bool installMode, int width = 622, int height = 405)
    {
        static const wchar_t* kClass = L"SetupPagesTestWindow";
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &WindowedDlg::WndProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kClass;
        RegisterClassW(&wc);
        g_hInstance = GetModuleHandleW(nullptr);
        m_nWidth = width;
        m_nHeight = height;
        bInstallMode = installMode ? 1 : 0;
        eInstall = installMode || width == 622 ? E_Install_Welcome : E_Install_UninstallWelcome;
        HWND window = CreateWindowExW(0, kClass, L"pages test", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                      wc.hInstance, this);
        CommonDlg::OnInitDialog(window);
        bmProduct.Load(190);
    }
    ~WindowedDlg() override { DestroyWindow(m_hWnd); }

    // The dialog's own top-level window's height.
    int WindowHeight() const
    {
        RECT rc = {};
        GetWindowRect(m_hWnd, &rc);
        return rc.bottom - rc.top;
    }

private:
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_NCCREATE) {
            auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<WindowedDlg*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        switch (message) {
        case WM_COMMAND:
        case WM_TIMER:
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_SETUP_PATH_CARET_END:
        case WM_CLOSE:
        case WM_DESTROY:
            if (self)
                return self->DialogProc(hwnd, message, wParam, lParam);
            break;
        default:
            break;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
};

inline RECT RectOf(CommonCtrl* ctrl)
{
    return ctrl ? *ctrl->GetRect()->GetRect() : RECT{-1, -1, -1, -1};
}

inline bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline std::string ToText(const RECT& rc)
{
    return std::to_string(rc.left) + "," + std::to_string(rc.top) + "," + std::to_string(rc.right) + "," +
           std::to_string(rc.bottom);
}

// Delivers every message waiting for this thread.
inline void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Waits on its own thread for the next visible dialog box of the creating
// thread and ends it by posting the message, once the box is ready for it:
// `ready`, when given, is called with the box until it returns true (it may
// also act on the box or its owner first).  It waits as long as the box
// takes to come and to get ready; a box that never comes is let go when the
// driver ends.  A box that is not ready at the hang guard (a fault, not a
// slow machine) is ended all the same, unseen, so that the test fails
// instead of hanging.
class BoxDriver
{
public:
    using Ready = std::function<bool(HWND box)>;

    BoxDriver(UINT message, WPARAM wParam, Ready ready = nullptr) : m_threadId(GetCurrentThreadId())
    {
        m_thread = std::thread([this, message, wParam, ready] {
            HWND box = nullptr;
            if (!testsupport::WaitUntil([&] { return m_stop || (box = FindBox()) != nullptr; }) || m_stop)
                return;
            bool isReady = false;
            testsupport::WaitUntil([&] {
                if (HWND found = FindBox())
                    isReady = !ready || ready(box = found);
                return isReady || m_stop;
            });
            if (m_stop && !isReady)
                return;
            // Seen before the box can end: the step returns as soon as it
            // has.
            m_seen = isReady;
            PostMessageW(box, message, wParam, 0);
        });
    }
    ~BoxDriver()
    {
        m_stop = true;
        m_thread.join();
    }
    bool Seen() const { return m_seen; }

private:
    static BOOL CALLBACK TakeVisibleBox(HWND hwnd, LPARAM data)
    {
        wchar_t name[16] = {};
        GetClassNameW(hwnd, name, 16);
        if (IsWindowVisible(hwnd) && std::wstring(name) == L"#32770") {
            *reinterpret_cast<HWND*>(data) = hwnd;
            return FALSE;
        }
        return TRUE;
    }

    HWND FindBox() const
    {
        HWND found = nullptr;
        EnumThreadWindows(m_threadId, &BoxDriver::TakeVisibleBox, reinterpret_cast<LPARAM>(&found));
        return found;
    }

    DWORD m_threadId;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_seen{false};
    std::thread m_thread;
};

// Whether the folder dialog's tree has walked to the folder: its selected
// item and the item above it carry the last names of the path.
inline bool TreeSelectionIs(HWND box, const std::wstring& folder)
{
    HWND tree = FindWindowExW(box, nullptr, L"SysTreeView32", nullptr);
    for (HWND child = GetWindow(box, GW_CHILD); !tree && child; child = GetWindow(child, GW_HWNDNEXT))
        tree = FindWindowExW(child, nullptr, L"SysTreeView32", nullptr);
    if (!tree)
        return false;
    auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    std::wstring rest = folder;
    for (int level = 0; level < 2; ++level) {
        const size_t cut = rest.find_last_of(L'\\');
        if (!item || cut == std::wstring::npos)
            return false;
        wchar_t text[MAX_PATH] = {};
        TVITEMW tvi = {};
        tvi.mask = TVIF_TEXT;
        tvi.hItem = item;
        tvi.pszText = text;
        tvi.cchTextMax = MAX_PATH;
        if (!SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tvi)) ||
            lstrcmpiW(text, rest.c_str() + cut + 1) != 0)
            return false;
        rest.resize(cut);
        item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_PARENT,
                                                         reinterpret_cast<LPARAM>(item)));
    }
    return true;
}

// Ready when the folder dialog's tree has walked to the folder it was asked
// to open on; OK pressed before that takes a folder on the way.  Wine's
// dialog walks there step by step after it shows, and a refresh of the tree
// meanwhile (the shell's notices of folders made and removed) can stop the
// walk on the way: the driver then asks for the folder again, as a user
// goes on to it.  What the dialog was asked to open on before the driver
// acted is FolderDialogRequests' to tell.
inline BoxDriver::Ready TreeSelectionReaches(const std::wstring& folder)
{
    return [folder](HWND box) {
        if (TreeSelectionIs(box, folder))
            return true;
        SendMessageW(box, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(folder.c_str()));
        return false;
    };
}

// The folders that a folder dialog of this thread is asked to select from
// this thread, while the object lives: what the setup hands the dialog to
// open on.  The driver asks from a thread of its own, so that a dialog the
// setup opens at the root shows here however the driver then walks it on.
class FolderDialogRequests
{
public:
    FolderDialogRequests()
        : m_hook(SetWindowsHookExW(WH_CALLWNDPROC, &FolderDialogRequests::Record, nullptr, GetCurrentThreadId()))
    {
        Folders().clear();
    }
    ~FolderDialogRequests()
    {
        if (m_hook)
            UnhookWindowsHookEx(m_hook);
    }
    FolderDialogRequests(const FolderDialogRequests&) = delete;
    FolderDialogRequests& operator=(const FolderDialogRequests&) = delete;

    bool Watching() const { return m_hook != nullptr; }
    static std::vector<std::wstring>& Folders()
    {
        static std::vector<std::wstring> folders;
        return folders;
    }

private:
    static LRESULT CALLBACK Record(int code, WPARAM sentByThisThread, LPARAM data)
    {
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(data);
        wchar_t name[16] = {};
        if (code == HC_ACTION && sentByThisThread && sent->message == BFFM_SETSELECTIONW && sent->wParam &&
            GetClassNameW(sent->hwnd, name, 16) && std::wstring(name) == L"#32770")
            Folders().emplace_back(reinterpret_cast<const wchar_t*>(sent->lParam));
        return CallNextHookEx(nullptr, code, sentByThisThread, data);
    }

    HHOOK m_hook;
};

} // namespace maintest
