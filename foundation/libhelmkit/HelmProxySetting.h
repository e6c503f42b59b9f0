#pragma once
// The user's HTTP proxy setting.

#include <string>

namespace libhelmkit {

// Reads "ProxyServer" of the user's Internet Settings. The proxy for HTTP
// goes to *pProxy (may be null): the text after "http=" up to the next ';'
// for per-protocol settings, else the whole value; empty when there is none.
// 1 when the Internet Settings key opens, else 0.
int ReadHttpProxySetting(std::string* pProxy = nullptr);

}  // namespace libhelmkit
