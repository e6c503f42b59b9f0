#include <gtest/gtest.h>

#include <set>

#include "webstats/StatsKeys.h"

TEST(StatsKeys, TableHoldsEveryKeyOnceInOrder)
{
    const auto& keys = StatsKeys::All();
    ASSERT_EQ(keys.size(), 74u);
    EXPECT_EQ(keys.front(), "id");
    EXPECT_EQ(keys[1], "n_version");
    EXPECT_EQ(keys[29], "common_soft_install");
    EXPECT_EQ(keys.back(), "data_version");
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size());
}

TEST(StatsKeys, MisspelledKeysGoOnTheWireAsTheServiceReadsThem)
{
    EXPECT_EQ(StatsKeys::uac_contine, "uac_contine");
    EXPECT_EQ(StatsKeys::uac_dlg_contine, "uac_dlg_contine");
    EXPECT_EQ(StatsKeys::download_amazom_size_kb, "download_amazom_size_kb");
    EXPECT_EQ(StatsKeys::repair_use_amazom, "repair_use_amazom");
    EXPECT_EQ(StatsKeys::fail_use_amazom, "fail_use_amazom");
    EXPECT_EQ(StatsKeys::timeout_use_amazom, "timeout_use_amazom");
    EXPECT_EQ(StatsKeys::success_use_amazom, "success_use_amazom");
    EXPECT_EQ(StatsKeys::has_tarnix_cookie, "has_tarnix_cookie");
}
