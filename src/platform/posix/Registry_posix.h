#pragma once

#include <chrono>

// The registry stand-in's wait for the hive's lock, which its tests shorten.
namespace platform::posix
{

/// How long a writer waits for the hive's lock before it gives up with an error: long enough for any writer that
/// still runs, short enough that a stopped or hung one costs the install seconds, not its end.
constexpr std::chrono::milliseconds kHiveLockWait = std::chrono::seconds(5);

/// Makes every writer of this process wait `wait` for the hive's lock from now on, and returns the wait before.
/// For tests that hold the lock on purpose; the program keeps kHiveLockWait.
std::chrono::milliseconds set_hive_lock_wait(std::chrono::milliseconds wait);

} // namespace platform::posix
