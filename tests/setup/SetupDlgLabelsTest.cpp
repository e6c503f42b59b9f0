// Every text of the main window's pages can be read whole in every
// language: each visible control's text, measured in the font the control
// really draws it in, fits the control's text area with room to spare.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "MainWindowTestSupport.h"
#include "skinui/CommonCtrl.h"

using namespace maintest;

namespace {

// The sixteen languages the texts come in.
const struct {
    const char* name;
    LANGID id;
} kLanguages[] = {
    {"English", MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)},
    {"Chinese (Simplified)", MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED)},
    {"Chinese (Traditional)", MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL)},
    {"Czech", MAKELANGID(LANG_CZECH, SUBLANG_DEFAULT)},
    {"German", MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN)},
    {"Spanish", MAKELANGID(LANG_SPANISH, SUBLANG_SPANISH_MODERN)},
    {"French", MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH)},
    {"Hungarian", MAKELANGID(LANG_HUNGARIAN, SUBLANG_DEFAULT)},
    {"Italian", MAKELANGID(LANG_ITALIAN, SUBLANG_ITALIAN)},
    {"Japanese", MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT)},
    {"Dutch", MAKELANGID(LANG_DUTCH, SUBLANG_DUTCH)},
    {"Norwegian", MAKELANGID(LANG_NORWEGIAN, SUBLANG_NORWEGIAN_BOKMAL)},
    {"Polish", MAKELANGID(LANG_POLISH, SUBLANG_DEFAULT)},
    {"Portuguese", MAKELANGID(LANG_PORTUGUESE, SUBLANG_PORTUGUESE_BRAZILIAN)},
    {"Russian", MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT)},
    {"Swedish", MAKELANGID(LANG_SWEDISH, SUBLANG_SWEDISH)},
};

// Pixels that must stay free at the least beside a text: on both sides of a
// centred one, on the far side of one set against a side of its area.
constexpr int kLeastMargin = 2;

class PageLabels : public ::testing::Test
{
protected:
    void TearDown() override { SelectLanguage(L"Rillvane Dazad", kEnglish); }

    // Measures every visible control of the paint list that has a text, in
    // the font it selects to draw, and notes each that does not fit.
    void CheckPage(const char* language, const char* page, SetupDlg& dialog)
    {
        HDC window = GetDC(dialog.GetHwnd());
        ASSERT_NE(window, nullptr);
        HDC hdc = CreateCompatibleDC(window);
        ReleaseDC(dialog.GetHwnd(), window);
        ASSERT_NE(hdc, nullptr);
        for (CommonCtrl* ctrl : dialog.vecPaintCtrls) {
            const std::wstring text = ctrl ? ctrl->GetText() : L"";
            if (!ctrl || !ctrl->IsVisible() || text.empty())
                continue;
            ++measured;
            const RECT area = ctrl->GetTextArea();
            const int margins = (ctrl->GetTextFormat() & DT_CENTER) ? 2 : 1;
            const int room = area.right - area.left - margins * kLeastMargin;
            const int width = TextWidth(hdc, ctrl, text, room);
            if (width > room)
                failures.push_back(std::string(language) + ", " + page + ": \"" + Narrow(text) + "\" takes " +
                                   std::to_string(width) + " of " + std::to_string(room) + " pixels");
        }
        DeleteDC(hdc);
    }

    static int TextWidth(HDC hdc, CommonCtrl* ctrl, const std::wstring& text, int room)
    {
        HGDIOBJ old = SelectObject(hdc, ctrl->GetDrawFont());
        int width = 0;
        if (ctrl->GetTextFormat() & DT_WORDBREAK) {
            // A wrapped text fits when its widest line does.
            RECT rc = {0, 0, room, 0};
            DrawTextW(hdc, text.c_str(), -1, &rc, DT_CALCRECT | DT_WORDBREAK);
            width = rc.right - rc.left;
        } else {
            SIZE size = {};
            GetTextExtentPoint32W(hdc, text.c_str(), static_cast<int>(text.size()), &size);
            width = size.cx;
        }
        SelectObject(hdc, old);
        return width;
    }

    static std::string Narrow(const std::wstring& text)
    {
        std::string out(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr), '\0');
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], static_cast<int>(out.size()), nullptr, nullptr);
        out.resize(out.size() - 1);
        return out;
    }

    std::string Report() const
    {
        std::string out;
        for (const std::string& failure : failures)
            out += "\n  " + failure;
        return out;
    }

    std::vector<std::string> failures;
    int measured = 0;
};

} // namespace

TEST_F(PageLabels, InstallPagesFitInEveryLanguage)
{
    for (const auto& language : kLanguages) {
        SelectLanguage(L"Rillvane Dazad", language.id);
        WindowedDlg dialog(true);
        dialog.CreateMainControls();
        // The welcome page with the options panel open shows every label of
        // the install layout's first page.
        dialog.RelayoutOptions(true);
        CheckPage(language.name, "welcome", dialog);
        dialog.UpdateCtrlStatus(E_Install_Failed);
        CheckPage(language.name, "failed", dialog);
        dialog.bRestart = 0;
        dialog.UpdateCtrlStatus(E_Install_Finished);
        CheckPage(language.name, "finished", dialog);
        dialog.bRestart = 1;
        dialog.UpdateCtrlStatus(E_Install_Finished);
        CheckPage(language.name, "finished, restart", dialog);
    }
    EXPECT_GT(measured, 16 * 12);
    EXPECT_TRUE(failures.empty()) << Report();
}

TEST_F(PageLabels, SmallUninstallPageFitsInEveryLanguage)
{
    for (const auto& language : kLanguages) {
        SelectLanguage(L"Rillvane Dazad", language.id);
        for (unsigned failed : {0u, 1u}) {
            WindowedDlg dialog(false);
            dialog.CreateMainControls();
            if (!failed)
                CheckPage(language.name, "uninstall", dialog);
            dialog.OnUninstallProgress(0, 0, 0);
            CheckPage(language.name, "uninstalling", dialog);
            dialog.OnUninstallProgress(1, failed, 0);
            CheckPage(language.name, failed ? "uninstall failed" : "uninstall done", dialog);
        }
    }
    EXPECT_GT(measured, 16 * 5);
    EXPECT_TRUE(failures.empty()) << Report();
}

TEST_F(PageLabels, LargeUninstallPagesFitInEveryLanguage)
{
    ConfigFlags flags(0xFF9D, 0xFFFE, true);
    for (const auto& language : kLanguages) {
        SelectLanguage(L"Rillvane Dazad", language.id);
        WindowedDlg dialog(false, 750, 568);
        dialog.CreateMainControls();
        for (int page : {E_Install_UninstallWelcome, E_Install_Uninstalling, E_Install_UninstallDone,
                         E_Install_UninstallCancelled}) {
            dialog.UpdateCtrlStatus(page);
            CheckPage(language.name, ("page " + std::to_string(page)).c_str(), dialog);
        }
    }
    EXPECT_GT(measured, 16 * 4);
    EXPECT_TRUE(failures.empty()) << Report();
}
