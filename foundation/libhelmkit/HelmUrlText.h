#pragma once
// URL percent-encoding of narrow text.

#include <string>

namespace libhelmkit {

// Letters, digits and "-_.~" stay, a blank becomes '+', every other byte
// "%XX" (upper-case hex).
std::string UrlEncodeText(const std::string& strText);
// '+' becomes a blank and "%XX" its byte; a '%' without two characters after
// it is kept as it stands.
std::string UrlDecodeText(const std::string& strText);

}  // namespace libhelmkit
