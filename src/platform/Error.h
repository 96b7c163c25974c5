#pragma once

#include <stdexcept>
#include <string>

namespace platform {

/// A failed platform call; what() is the system's own description of the failure.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    /// A failure of the system on one path: what() is "<cause>: <path>".
    Error(const std::string& cause, const std::string& path)
        : std::runtime_error(cause + ": " + path)
        , m_cause(cause)
    {
    }

    /// The system's description without the path, for a message that names the path itself; what() when the
    /// two were not given apart.
    std::string cause() const { return m_cause.empty() ? std::string(what()) : m_cause; }

private:
    std::string m_cause;
};

} // namespace platform
