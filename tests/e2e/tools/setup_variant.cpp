// Test-only setup.exe whose product configuration differs from the real
// one, for the flows this product's configuration never reaches.  The
// variant is chosen by the environment variable SETUP_VARIANT (the launch
// variant when it is unset); child processes such as the uninstaller's
// relaunch inherit it.
//
//   launch   a product with a main executable (launch_recorder.exe), a
//            finish page and shortcuts
//   large    the large uninstall window, with uninstall reasons and
//            recommended apps
//
// With SETUP_HOLD_FINISH_PAGE naming a file, the launch variant hands out its
// finish page's address only once that file exists, and first writes
// "<file>.waiting" to say the run has come that far: a test can then let the
// page go after whatever it wants the run to have learnt by then.

#include <windows.h>

#include <cwchar>
#include <string>

#include "setup/ProductConfig.h"
#include "setup/SetupEntry.h"
#include "skinui/LangTextId.h"

namespace {

bool FileExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The hold of the finish page (see above); returns at once without the
// variable. The time limit only keeps a run whose test died from waiting
// forever: it is far beyond any hold a test makes.
constexpr ULONGLONG kHoldLimitMs = 600 * 1000;

void WaitForFinishPageRelease()
{
    wchar_t release[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"SETUP_HOLD_FINISH_PAGE", release, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    const std::wstring waiting = std::wstring(release) + L".waiting";
    HANDLE file = CreateFileW(waiting.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    const ULONGLONG start = GetTickCount64();
    while (!FileExists(release) && GetTickCount64() - start < kHoldLimitMs)
        Sleep(50);
}

// The main executable is the test's command-line recorder, shipped in the
// package; the pages live on a host that only the test's recording browser
// ever sees.
struct LaunchProductConfig : RillvaneDazadProductConfig
{
    std::string GetMainExeName() const override { return "launch_recorder.exe"; }
    std::string GetMainExeName64() const override { return "launch_recorder.exe"; }
    std::string GetThankYouUrl() const override
    {
        WaitForFinishPageRelease();
        return "https://pages.tarnix.example/thanks.htm?ver=";
    }
    std::string GetThankYouUrl64() const override
    {
        WaitForFinishPageRelease();
        return "https://pages.tarnix.example/thanks64.htm?ver=";
    }
    std::string GetOldVersionUrl() const override { return "https://pages.tarnix.example/again.htm?ver="; }
    std::string GetShortcutComment() const override { return "https://pages.tarnix.example/online.htm?ver="; }
    bool CreatesShortcuts() const override { return true; }
};

// The uninstaller shows the feedback page and the survey pages: a reason
// with only a comment box (its box sits right under its text), one with
// every part, two plain ones; four apps, of which the pages show three.
struct LargeUninstallProductConfig : RillvaneDazadProductConfig
{
    bool UseLargeUninstallWindow() const override { return true; }
    std::vector<UninstallReason> GetUninstallReasons() const override
    {
        const int all = UninstallReason::HasCommentBox | UninstallReason::HasDetailText | UninstallReason::HasButton |
                        UninstallReason::HasLink;
        return {
            {UninstallReason::HasCommentBox, E_Text_ReasonOther, 0, 0, "", 0},
            {all, E_Text_ReasonHardToUse, E_Text_UserGuideHint, E_Text_BuyNow,
             "https://pages.tarnix.example/guide.htm?from=uninstall", E_Text_MoreInfo},
            {0, E_Text_ReasonPrice, 0, 0, "", 0},
            {0, E_Text_ReasonFunctions, 0, 0, "", 0},
        };
    }
    std::vector<RecommendedApp> GetRecommendedApps() const override
    {
        return {
            {L"Stream Saver", L"https://pages.tarnix.example/apps/saver.htm?tile=1", E_Text_AppBlurb1, 192},
            {L"Disc Player", L"https://pages.tarnix.example/apps/player.htm", E_Text_AppBlurb2, 192},
            {L"Upscaler", L"https://pages.tarnix.example/apps/upscaler.htm", E_Text_AppBlurb3, 192},
            {L"Backup Suite", L"https://pages.tarnix.example/apps/backup.htm", E_Text_AppBlurb4, 192},
        };
    }
};

// The shared pointer is made from the concrete type, which alone knows how
// to destroy the object.
template <class Config>
boost::shared_ptr<IProductConfig> Make()
{
    return boost::shared_ptr<IProductConfig>(new Config);
}

struct Variant
{
    const wchar_t* name;
    boost::shared_ptr<IProductConfig> (*make)();
};

const Variant kVariants[] = {
    {L"launch", Make<LaunchProductConfig>},
    {L"large", Make<LargeUninstallProductConfig>},
};

// Installs the chosen configuration; false for an unknown name.
bool UseVariant()
{
    wchar_t name[64] = L"launch";
    const DWORD length = GetEnvironmentVariableW(L"SETUP_VARIANT", name, 64);
    if (length >= 64)
        return false;
    if (length == 0)
        wcscpy(name, L"launch");
    for (const Variant& variant : kVariants) {
        if (wcscmp(variant.name, name) == 0) {
            GetProductConfig() = variant.make();
            return true;
        }
    }
    return false;
}

// With SETUP_RECORD_ERROR_MODE naming a file, the run's error mode is
// written there once the run has ended: no other process can read it.
void RecordErrorMode()
{
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"SETUP_RECORD_ERROR_MODE", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    char text[16] = {};
    const int size = wsprintfA(text, "%u", GetErrorMode());
    DWORD written = 0;
    WriteFile(file, text, static_cast<DWORD>(size), &written, nullptr);
    CloseHandle(file);
}

} // namespace

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR, int)
{
    if (!UseVariant())
        return 3;
    const int exitCode = RunSetup(hInstance);
    RecordErrorMode();
    return exitCode;
}
