#pragma once
// The video controllers the system's management service (WMI) lists.

#include <string>
#include <utility>
#include <vector>

namespace libhelmkit {

// (name, driver version) of each controller; a text that is missing or
// empty stays empty.
using VideoControllerList = std::vector<std::pair<std::string, std::string>>;

// How long the enumeration waits for each further controller.
constexpr long kVideoControllerWaitMs = 10000;

// Empties the list, then fills it from the "Win32_VideoController" class.
// Any failing step ends the query with the controllers gathered so far; a
// service that does not answer in kVideoControllerWaitMs ends it too.
void GetVideoControllers(VideoControllerList& controllers);

}  // namespace libhelmkit
