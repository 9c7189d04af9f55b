// Zip archives made by code for the stream and loader tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tkt {

// Writes a zip archive holding the given (name, bytes) members, deflated; false on failure.
bool WriteZip(const std::string &path, const std::vector<std::pair<std::string, std::string>> &members);

} // namespace tkt
