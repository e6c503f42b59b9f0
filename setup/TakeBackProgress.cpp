#include "setup/TakeBackProgress.h"

int TakeBackProgress(int from, size_t items, size_t steps)
{
    if (from <= 0 || steps >= items)
        return 0;
    const unsigned long long left = items - steps;
    return static_cast<int>(static_cast<unsigned long long>(from) * left / items);
}
