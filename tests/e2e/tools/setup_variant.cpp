// Test-only setup.exe whose product configuration differs from the real
// one, for the flows this product's configuration never reaches.  The
// variant is chosen by the environment variable SETUP_VARIANT (the launch
// variant when it is unset); child processes such as the uninstaller's
// relaunch inherit it.
//
//   launch   a product with a main executable (launch_recorder.exe), a
//            finish page and shortcuts

#include <windows.h>

#include <cwchar>

#include "setup/ProductConfig.h"
#include "setup/SetupEntry.h"

namespace {

// The main executable is the test's command-line recorder, shipped in the
// package; the pages live on a host that only the test's recording browser
// ever sees.
struct LaunchProductConfig : RillvaneDazadProductConfig
{
    std::string GetMainExeName() const override { return "launch_recorder.exe"; }
    std::string GetMainExeName64() const override { return "launch_recorder.exe"; }
    std::string GetThankYouUrl() const override { return "https://pages.tarnix.example/thanks.htm?ver="; }
    std::string GetThankYouUrl64() const override { return "https://pages.tarnix.example/thanks64.htm?ver="; }
    std::string GetOldVersionUrl() const override { return "https://pages.tarnix.example/again.htm?ver="; }
    std::string GetShortcutComment() const override { return "https://pages.tarnix.example/online.htm?ver="; }
    bool CreatesShortcuts() const override { return true; }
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

} // namespace

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR, int)
{
    if (!UseVariant())
        return 3;
    return RunSetup(hInstance);
}
