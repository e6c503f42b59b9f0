// Test tool: stands in for powershell.exe (Wine's is a stub).  Appends its
// command line to the file named by FAKE_PS_LOG and exits with the code in
// FAKE_PS_EXIT (0 when unset); a command line that contains the text of
// FAKE_PS_HANG never ends.
//
// With FAKE_PS_RULES (and no FAKE_PS_EXIT) it keeps the firewall's rules in
// that file, one name a line, as the firewall cmdlets would:
// New-NetFirewallRule -Name "X" fails (exit 1) when a rule X exists, else
// adds it; Remove-NetFirewallRule -Name "X" removes it, or fails when there
// is none.  A hanging command adds its rule before it hangs.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string Env(const char* szName)
{
    char szValue[MAX_PATH] = {};
    const DWORD n = GetEnvironmentVariableA(szName, szValue, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::string(szValue, n) : std::string();
}

// The rule name after "-Name", without the quotes and backslashes around it.
std::string RuleName(const std::string& line)
{
    const size_t at = line.find("-Name ");
    if (at == std::string::npos)
        return {};
    size_t start = line.find_first_not_of("\\\"", at + 6);
    size_t end = start == std::string::npos ? start : line.find_first_of("\\\"", start);
    return start == std::string::npos ? std::string() : line.substr(start, end - start);
}

std::vector<std::string> ReadRules(const std::string& path)
{
    std::vector<std::string> rules;
    std::ifstream in(path);
    for (std::string rule; std::getline(in, rule);) {
        if (!rule.empty() && rule.back() == '\r')
            rule.pop_back();
        if (!rule.empty())
            rules.push_back(rule);
    }
    return rules;
}

void WriteRules(const std::string& path, const std::vector<std::string>& rules)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::string& rule : rules)
        out << rule << "\n";
}

// The firewall's answer to the command: 0 done, 1 refused.
int ApplyToRules(const std::string& path, const std::string& line)
{
    const std::string name = RuleName(line);
    std::vector<std::string> rules = ReadRules(path);
    const auto found = std::find(rules.begin(), rules.end(), name);
    if (line.find("New-NetFirewallRule") != std::string::npos) {
        if (name.empty() || found != rules.end())
            return 1;
        rules.push_back(name);
    } else if (line.find("Remove-NetFirewallRule") != std::string::npos) {
        if (found == rules.end())
            return 1;
        rules.erase(found);
    }
    WriteRules(path, rules);
    return 0;
}

}  // namespace

int main()
{
    const std::string line = GetCommandLineA();
    const std::string log = Env("FAKE_PS_LOG");
    if (!log.empty()) {
        if (FILE* f = std::fopen(log.c_str(), "ab")) {
            std::fprintf(f, "%s\n", line.c_str());
            std::fclose(f);
        }
    }
    const std::string exitText = Env("FAKE_PS_EXIT");
    const std::string rules = Env("FAKE_PS_RULES");
    int code = 0;
    if (exitText.empty() && !rules.empty())
        code = ApplyToRules(rules, line);
    const std::string hang = Env("FAKE_PS_HANG");
    if (!hang.empty() && line.find(hang) != std::string::npos)
        Sleep(INFINITE);
    return exitText.empty() ? code : std::atoi(exitText.c_str());
}
