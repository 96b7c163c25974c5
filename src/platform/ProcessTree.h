#pragma once

#include "platform/Process.h"

#include <cstdint>
#include <vector>

namespace platform
{

/// Every descendant of `id` in one listing of the processes, breadth first. A process listed as
/// its own parent, or a reused id that points back into the tree, cannot make the walk loop.
std::vector<std::uint32_t> descendants_in_list(const std::vector<ProcessInfo>& list, std::uint32_t id);

} // namespace platform
