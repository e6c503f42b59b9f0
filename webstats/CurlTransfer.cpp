#include "webstats/CurlTransfer.h"

namespace {
// libcurl's global state for the whole process, made before any thread
// exists and released at exit.
struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_ALL); }
    ~CurlGlobal() { curl_global_cleanup(); }
} g_curlGlobal;
}  // namespace
