#pragma once

#include <string>

namespace platform {

/// Turns Windows-form path text into a path this host understands. On Windows the text is
/// returned as it is; elsewhere "\" becomes "/" and a drive prefix such as "C:" maps to "/".
std::string host_path(const std::string& windows_form);

} // namespace platform
