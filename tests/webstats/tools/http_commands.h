#pragma once
// Commands of stats_driver beside the statistics client's own.

#include <cstdlib>
#include <map>
#include <string>

struct DriverArgs {
    const std::map<std::string, std::string>& values;
    std::string Get(const std::string& name, const std::string& fallback = "") const
    {
        auto it = values.find(name);
        return it == values.end() ? fallback : it->second;
    }
};

int RunHttpCommand(const DriverArgs& args);
int RunTokenUploadCommand(const DriverArgs& args);
