#include "setup/ProductProcesses.h"

#include "foundation/SysServices.h"
#include "setup/ProductConfig.h"

namespace {
constexpr int kKillTries = 3;
}

void KillListedProcesses(std::wstring folder)
{
    for (const std::wstring& name : GetProcessesToStop()) {
        for (int attempt = 0; attempt < kKillTries; ++attempt)
            if (KillProcess(name.c_str(), folder.c_str()))
                break;
    }
}

void KillProductExes(std::wstring folder)
{
    for (const std::wstring& name : GetProductFiles())
        if (name.find(L".exe") != std::wstring::npos)
            KillProcess(name.c_str(), folder.c_str());
}
