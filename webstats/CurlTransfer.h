#pragma once
// The statistics side's libcurl handles and transfer settings.

#include "foundation/libhelmkit/CurlHandles.h"
