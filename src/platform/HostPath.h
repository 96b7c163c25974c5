#pragma once

#include <string>

namespace platform
{

/// Turns Windows-form path text into a path this host understands. On Windows the text is
/// returned as it is; elsewhere "\" becomes "/", a drive prefix such as "C:" maps to "/", and
/// "." and ".." parts are taken off the text as Windows takes them off (no link is followed), so
/// that every step that is given one text acts on one folder.
std::string host_path(const std::string& windows_form);

} // namespace platform
