#include <gtest/gtest.h>

#include <string>

#include "foundation/TextConv.h"
#include "setup/InstallPathForm.h"

// Nothing below needs the paths to exist: the form is worked out from the
// text alone, as Windows works it out before a folder is made or opened.

TEST(InstallPathForm, EverySpellingOfAFolderComesOutInTheOneFormWindowsGivesIt)
{
    const struct {
        const wchar_t* given;
        const wchar_t* form;
    } cases[] = {
        {L"C:\\Apps\\Rillvane", L"C:\\Apps\\Rillvane"},
        // The last name loses its trailing dots and blanks.
        {L"C:\\TD\\A.\\B.", L"C:\\TD\\A\\B"},
        {L"C:\\TS\\A\\B ", L"C:\\TS\\A\\B"},
        // Of a name before the last only one trailing dot goes: Windows
        // makes the folder "A " there.
        {L"C:\\TM\\A \\B", L"C:\\TM\\A \\B"},
        {L"C:\\TM\\A. .\\B . ", L"C:\\TM\\A. \\B"},
        // Without its separator the last name loses its blank too.
        {L"C:\\TS\\A\\B \\", L"C:\\TS\\A\\B"},
        {L"C:\\TS\\A\\B.\\", L"C:\\TS\\A\\B"},
        {L"C:/G1/A/B", L"C:\\G1\\A\\B"},
        {L"C:\\F7\\.\\A\\B", L"C:\\F7\\A\\B"},
        {L"C:\\F6\\A\\..\\B\\C", L"C:\\F6\\B\\C"},
        {L"C:\\F2\\\\A\\\\B", L"C:\\F2\\A\\B"},
        {L"C:\\F3\\A\\B\\", L"C:\\F3\\A\\B"},
        {L"C:\\F3\\A\\B\\.", L"C:\\F3\\A\\B"},
        // A root keeps its separator: "C:" alone is a current folder.
        {L"C:\\", L"C:\\"},
        {L"C:\\F1\\..\\..", L"C:\\"},
        {L"\\\\server\\share\\A\\.\\B.", L"\\\\server\\share\\A\\B"},
        // A device path whose names are already in that form stands for the
        // plain path of the same names.
        {L"\\\\?\\C:\\Left Device\\One\\Two", L"C:\\Left Device\\One\\Two"},
        {L"\\\\?\\C:\\Left Device\\One\\", L"C:\\Left Device\\One"},
        {L"\\\\.\\C:\\Left Device\\One", L"C:\\Left Device\\One"},
        {L"\\\\?\\UNC\\server\\share\\A", L"\\\\server\\share\\A"},
        // Characters of the ANSI code page (1252 here) beyond ASCII.
        {L"C:\\Caf\u00e9\\R\u00e9sum\u00e9", L"C:\\Caf\u00e9\\R\u00e9sum\u00e9"},
    };
    for (const auto& c : cases) {
        const InstallPathForm form = MakeInstallPathForm(c.given);
        EXPECT_EQ(form.path, c.form) << WideToAnsi(c.given);
        EXPECT_EQ(form.reason, "") << WideToAnsi(c.given);
    }
}

TEST(InstallPathForm, APathWithoutAFormOfAFolderIsRefusedWithWhy)
{
    const struct {
        const wchar_t* given;
        const char* reason;
    } cases[] = {
        {L"", "() is not a full folder path"},
        {L"Apps\\Rillvane", "(Apps\\Rillvane) is not a full folder path"},
        {L"\\Apps\\Rillvane", "(\\Apps\\Rillvane) is not a full folder path"},
        {L"C:Apps", "(C:Apps) is not a full folder path"},
        // The device prefix makes Windows take the names as they stand: a
        // folder "A." that no plain path reaches.
        {L"\\\\?\\C:\\Flows\\A.", "(\\\\?\\C:\\Flows\\A.) is a device path whose names Windows would take otherwise"},
        {L"\\\\?\\C:\\Flows\\A\\B ", "is a device path whose names Windows would take otherwise"},
        {L"\\\\?\\C:\\Flows\\..\\B", "is a device path whose names Windows would take otherwise"},
        {L"\\\\?\\C:\\Flows\\B \\", "is a device path whose names Windows would take otherwise"},
        {L"\\\\?\\C:\\Flows//B", "is a device path whose names Windows would take otherwise"},
        {L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\Apps", "is a device path that names no folder"},
        {L"\\\\?\\C:", "is a device path that names no folder"},
        {L"\\\\.\\pipe\\Apps", "is a device path that names no folder"},
        {L"C:\\Flows\\CON", "(C:\\Flows\\CON) names a device, not a folder"},
        // Outside code page 1252: no ANSI text names it, not even by the
        // nearest letter ("A" for "\u0100").
        {L"C:\\Flows\\\u03a9mega", "holds characters outside the ANSI code page"},
        {L"C:\\Flows\\\u0100pps\\B", "holds characters outside the ANSI code page"},
    };
    for (const auto& c : cases) {
        const InstallPathForm form = MakeInstallPathForm(c.given);
        EXPECT_EQ(form.path, L"") << WideToAnsi(c.given);
        EXPECT_NE(form.reason.find(c.reason), std::string::npos) << form.reason;
    }
}
