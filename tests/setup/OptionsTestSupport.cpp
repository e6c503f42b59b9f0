#include "OptionsTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Each round of the tests (--gtest_repeat) starts from the default options,
// which every test leaves behind: the first test of a round sees what the
// others see.
class DefaultOptions : public ::testing::Environment
{
public:
    void SetUp() override { optionstest::RestoreDefault(); }
};

::testing::Environment* const g_defaultOptions = ::testing::AddGlobalTestEnvironment(new DefaultOptions);

} // namespace
