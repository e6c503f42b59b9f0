#pragma once
// The command-line options a test runs with.  The record is the process's
// own: every test starts from the default options and puts them back when it
// has parsed others, so that no test sees another's values, whatever the
// order or the round.

#include <string>
#include <vector>

#include "setup/SetupOptions.h"

namespace optionstest {

// A parse keeps some values of the one before ("/app_from", for one): the
// record starts afresh first.
inline void ParseAfresh(const std::vector<std::wstring>& args)
{
    g_SetupOptions = SetupOptions();
    ParseCommandLineArgs(args);
}

// The default options: those of a plain "setup.exe" run.
inline void RestoreDefault()
{
    ParseAfresh({L"setup.exe"});
}

// Options as a command line gives them; the default afterwards.
class OptionsFromArgs
{
public:
    explicit OptionsFromArgs(const std::vector<std::wstring>& args) { ParseAfresh(args); }
    ~OptionsFromArgs() { RestoreDefault(); }
    OptionsFromArgs(const OptionsFromArgs&) = delete;
    OptionsFromArgs& operator=(const OptionsFromArgs&) = delete;
};

} // namespace optionstest
