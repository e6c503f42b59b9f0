// WM_INITDIALOG of the main window: turns the empty dialog object into a
// running setup, and starts a silent run at once.

#include "setup/SetupDlg.h"

#include <process.h>
#include <shlwapi.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <cmath>

#include "foundation/DocumentsPath.h"
#include "foundation/Log.h"
#include "foundation/MachineId.h"
#include "foundation/TextConv.h"
#include "foundation/WinVersion.h"
#include "foundation/ShellFolders.h"
#include "foundation/PathUtil.h"
#include "foundation/SysServices.h"
#include "foundation/UiFont.h"
#include "foundation/libhelmkit/HelmSystemLibrary.h"
#include "package/PackageHeader.h"
#include "setup/CloseDeadline.h"
#include "setup/ProductConfig.h"
#include "setup/SetupOptions.h"
#include "skinui/AppInstance.h"
#include "foundation/RegValues.h"
#include "foundation/StringUtil.h"
#include "skinui/LangText.h"
#include "skinui/LangTextId.h"
#include "skinui/StaticCtrl.h"
#include "webstats/SetupStatsClient.h"

namespace {

constexpr int kLargeUninstallWidth = 750;
constexpr int kLargeUninstallHeight = 568;
constexpr int kMainWidth = 622;
constexpr int kMainHeight = 405;
constexpr int kCentreFromBottom = 50;
constexpr UINT kIconId = 107;
constexpr UINT kDefaultSourceStringId = 1500;
constexpr int kRingColourBytes = 4096;

POINT AnimationCentre(int width, int height)
{
    return {width / 2, height - kCentreFromBottom};
}

// The initialisation's helper: work that the welcome page does not wait
// for, done beside the UI thread while WM_INITDIALOG runs.  OnInitDialog
// waits for it before it starts the dialog's other threads, so that what
// the initialisation leaves behind is the same as if the UI thread had done
// it all.
unsigned __stdcall InitHelperThreadProc(void* dialog)
{
    // The machine identifier, cached (under its own lock) for the UI
    // thread's "Serial number" line: the network adapters' list is slow.
    GetMachineId();
    // The common controls of the manifest, whose edit class the options
    // panel's path box uses: loaded here, the box is made without the wait.
    libhelmkit::LoadSystemLibrary(L"comctl32.dll");
    static_cast<SetupDlg*>(dialog)->PrepareAnimationFrames();
    return 0;
}

std::string RemoveDots(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '.'), text.end());
    return text;
}

} // namespace

int SetupDlg::OnInitDialog(HWND hWnd)
{
    bInstallMode = GetSetupMode() == SetupMode::Install ? 1 : 0;
    if (bInstallMode) {
        m_nWidth = kMainWidth;
        m_nHeight = kMainHeight;
        eInstall = E_Install_Welcome;
        bFromStore = IsFromWinStore() ? 1 : 0;
    } else if (UseLargeUninstallWindow()) {
        m_nWidth = kLargeUninstallWidth;
        m_nHeight = kLargeUninstallHeight;
        eInstall = E_Install_UninstallWelcome;
    } else {
        m_nWidth = kMainWidth;
        m_nHeight = kMainHeight;
        eInstall = E_Install_Welcome;
    }
    // Without its helper the UI thread does the helper's work itself.
    HANDLE initHelper = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, InitHelperThreadProc, this, 0, nullptr));
    CommonDlg::OnInitDialog(hWnd);

    SetWindowTextA(hWnd, (GetProductName() + " Installer").c_str());
    HICON icon = LoadIconW(g_hInstance, MAKEINTRESOURCEW(kIconId));
    SendMessageW(hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageW(hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));

    strSetupFile = GetSetupFilePath();
    SelectLanguage(GetProductNameW().c_str(), 0);

    if (!GetAppFrom().empty()) {
        WideToAnsiString(GetAppFrom(), strAppFrom);
    } else {
        std::string baseName;
        GetExeBaseName(baseName);
        for (char& c : baseName)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        ParseSetupFileName(baseName, strOption, strSource);
        if (strSource.empty()) {
            char text[MAX_PATH] = {};
            LoadStringA(g_hInstance, kDefaultSourceStringId, text, MAX_PATH);
            strSource = text;
        }
        strAppFrom = strSource;
    }

    fontBig = CreateScaledFont(22, 72, hWnd, GetUiFontFace().c_str());
    fontSmall = CreateScaledFont(14, 96, hWnd, IsJapaneseSystem() ? GetUiFontFace().c_str() : L"ArialMT");

    PrepareWelcomePictures();
    if (!initHelper)
        PrepareAnimationFrames();

    ReadPackageInfo();

    // The flags are read from the entry the install writes them to; the
    // lookup only reads, so a missing entry is not created.
    const std::string cfgKey = GetUninstallEntryName();
    if (!cfgKey.empty())
        GetUninstallDWORD(cfgKey, "cfg_flag", nCfgFlag);
    LogPrintf("Read Setup Cfg Flag : %d, root(%s), key(%s).\n", nCfgFlag, cfgKey.c_str(), "cfg_flag");

    LogPrintf("Serial number is: %s", GetMachineId().c_str());

    CreateMainControls();

    std::string label;
    GetVersionInfo(strVersion, label);
    if (pLblVersion) {
        const int features = GetFeatureFlags();
        const bool show = !label.empty() && ((features & 0xFF00) == 0 || (features & 0x40) != 0);
        if (show)
            pLblVersion->SetText(AnsiToWide(label).c_str());
        pLblVersion->SetVisible(show);
    }

    WideToAnsiString(GetOptionValue(), strOption);
    WideToAnsiString(GetAppFrom(), strSource);
    LogPrintf("Option: %s.\n", strOption.c_str());
    LogPrintf("Source: %s.\n", strSource.c_str());

    if (initHelper) {
        WaitForSingleObject(initHelper, INFINITE);
        CloseHandle(initHelper);
    }
    _beginthreadex(nullptr, 0, RepaintLoop, this, 0, nullptr);

    std::string logPath;
    WideToAnsiString(MakeDocumentsPath((GetCompanyProductFolderW() + L"\\Log\\").c_str(), L"install.log", 0),
                     logPath);
    SetupStatsConfig config;
    config.uuid = CreateGuidString();
    config.product_code = GetProductKey();
    config.option = strOption;
    config.source = strSource;
    config.version = RemoveDots(strVersion);
    config.log_path = logPath;
    config.domain = GetCompanyDomain();
    config.client_id = GetClientId(packageHeader.Is64Bit());
    config.product_name = GetProductName();
    config.registered_user = GetUserIdentity();
    config.start_mode = IsStartModeOnline() ? "online" : "offline";
    config.x64 = packageHeader.Is64Bit();
    config.os64 = Is64BitWindows();
    config.silent = IsSilentOption();
    if (bInstallMode) {
        static const char* const kInstallTypes[] = {"new", "reinstall", "overwrite"};
        const int state = installState.GetInstallState();
        config.install_type = kInstallTypes[state >= 0 && state <= 2 ? state : 0];
        LogPrintf("Install type %s.\n", config.install_type.c_str());
    }
    pStats = new SetupStatsClient(GetStatsUrl(), bInstallMode != 0, config);
    pStats->SetAppFrom(strAppFrom);
    pStats->SetTimeLimits(ProfileFetchTimeLeftMs, UploadTimeLeftMs);

    if (!_beginthreadex(nullptr, 0, StartReportThreadProc, pStats, 0, nullptr))
        pStats->SetStartReportDone();
    _beginthreadex(nullptr, 0, StartInfoReportThreadProc, pStats, 0, nullptr);
    if (bInstallMode)
        _beginthreadex(nullptr, 0, CookieTokenThreadProc, this, 0, nullptr);

    if (IsOutputProgressOption()) {
        if (OpenProgressMemory(GetProgressMemoryName()))
            LogPrintf("Create Shared Memory success!\n");
        else
            LogPrintf("Create Shared Memory fail! %lu \n", GetLastError());
    }

    if (IsSilentOption()) {
        if (bInstallMode)
            OnBtnInstall();
        else
            StartUninstall();
    } else if (bInstallMode) {
        SetTimer(hWnd, TIMER_AUTO_START, kSetupTimerPeriodMs, nullptr);
    }
    return 1;
}

// The geometry, skin bitmaps and buffers of the install animation, for the
// dialog's 96-dpi size.
void SetupDlg::PrepareAnimation()
{
    PrepareWelcomePictures();
    PrepareAnimationFrames();
}

// The centre, the product picture and its place, and the welcome page's
// background.
void SetupDlg::PrepareWelcomePictures()
{
    ptCenter = AnimationCentre(m_nWidth, m_nHeight);
    nCornerDist = static_cast<int>(std::sqrt(static_cast<double>(ptCenter.x) * ptCenter.x +
                                             static_cast<double>(ptCenter.y) * ptCenter.y));

    bmProduct.Load(190);
    bmWelcomeBg.Load(191);

    ptSprite = {ptCenter.x - bmProduct.GetWidth() / 2, (ptCenter.y - bmProduct.GetHeight()) / 2 + 2};
    const double dx = ptCenter.x - ptSprite.x;
    const double dy = ptCenter.y - ptSprite.y;
    nSpriteDist = static_cast<int>(std::sqrt(dx * dx + dy * dy));
}

// The pictures of the installing, finished and failure pages and the
// animation's buffers.  It reads only the dialog's size and writes only
// these members, which nothing else touches before the install starts, so
// it may run beside the rest of the initialisation.
void SetupDlg::PrepareAnimationFrames()
{
    bmProductWhite.Load(132);
    bmProductAlt.Load(133);
    bmProductRing.Load(183);
    bmProductGrey.Load(182);
    bmDot.Load(184);
    bmFinishedBg.Load(185);

    const int width = m_nWidth;
    const int height = m_nHeight;
    const POINT centre = AnimationCentre(width, height);
    const size_t pixels = static_cast<size_t>(width) * height;
    for (BYTE*& frame : pFramePixels) {
        frame = new (std::nothrow) BYTE[pixels * 4];
        if (frame)
            std::memset(frame, 0xFF, pixels * 4);
    }
    pDistTable = new (std::nothrow) double[pixels];
    if (pDistTable) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const double ex = x - centre.x;
                const double ey = y - centre.y;
                pDistTable[static_cast<size_t>(y) * width + x] = std::sqrt(ex * ex + ey * ey);
            }
    }
    pRingColors = new (std::nothrow) COLORREF[kRingColourBytes / sizeof(COLORREF)]();
}

void SetupDlg::ReadPackageInfo()
{
    if (bInstallMode) {
        bPackageHeaderRead = SUCCEEDED(ReadPackageHeader(strSetupFile.c_str(), packageHeader));
        return;
    }
    const std::wstring copy = strSetupFile + L".bin";
    if (PathFileExistsW(copy.c_str()))
        ReadPackageHeaderFile(copy.c_str(), packageHeader);
}

bool SetupDlg::GetVersionInfo(std::string& version, std::string& label)
{
    version = packageHeader.GetVersion();
    label = version + " " + packageHeader.GetLabel() + " (" + packageHeader.GetDate() + ")";
    if (!bInstallMode)
        label.clear();
    return true;
}
