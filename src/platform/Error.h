#pragma once

#include <stdexcept>
#include <string>

namespace platform {

/// A failed platform call; what() is the system's own description of the failure.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace platform
