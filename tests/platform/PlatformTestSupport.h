#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

/// The helper program built beside the test program.
std::string helper_path();

/// A copy of the helper program under another file name in `folder`; returns its path.
std::string copy_helper(const std::string& folder, const std::string& file_name);

/// Polls `done` until it holds or the time is up; returns its last answer. Every wait for another
/// process goes through here, so that a fault fails the test instead of hanging it.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20));

/// The id of the first listed process with that image name, or 0.
std::uint32_t find_process(const std::string& name);
