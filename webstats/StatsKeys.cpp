#include "webstats/StatsKeys.h"

namespace StatsKeys {

const std::vector<std::string>& All()
{
#define STATS_KEY_ENTRY(name) name,
    static const std::vector<std::string> s_keys = {STATS_KEYS(STATS_KEY_ENTRY)};
#undef STATS_KEY_ENTRY
    return s_keys;
}

}  // namespace StatsKeys
