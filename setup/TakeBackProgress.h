#pragma once

// The installing page's progress while a failed or cancelled install takes
// back what it changed: a person sees the work go on, counted back from
// where the step left the page toward 0 as the files return.
//
// Each file or folder the take-back reaches is a step (FileWorkWatch): the
// items it has to take back (what the step wrote, and the earlier files it
// put aside) are about as many steps, a few more for the folders opened on
// the way, so the count reaches 0 a little before the last item and stays
// there.

#include <cstddef>

// The progress (0 to from) after steps of a take-back of items.
int TakeBackProgress(int from, size_t items, size_t steps);
