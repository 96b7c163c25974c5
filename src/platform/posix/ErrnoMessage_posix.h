#pragma once

#include <string>

namespace platform::posix
{

/// The system's description of an errno value, word for word as strerror gives it ("Permission denied", "Unknown
/// error 4711"), but safe on any thread: the install worker reports errors while the interface thread may too, and
/// strerror may hand both the same buffer.
std::string errno_message(int code);

} // namespace platform::posix
