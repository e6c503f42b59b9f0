#pragma once
// Random UUID text.

#include <string>

namespace libhelmkit {

// A new random (version 4) UUID: 36 characters of lower-case hex digits in
// the groups 8-4-4-4-12.
std::string NewUuidText();

}  // namespace libhelmkit
