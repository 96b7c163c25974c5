#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace platform
{

/// A failed platform call; what() is the system's own description of the failure.
class Error : public std::runtime_error
{
public:
    explicit Error(const std::string& text)
        : std::runtime_error(text)
        , m_text(text)
    {
    }
    explicit Error(const char* text)
        : Error(std::string(text))
    {
    }
    /// A failure of the system on one path: what() is "<cause>: <path>".
    Error(const std::string& cause, const std::string& path)
        : std::runtime_error(cause + ": " + path)
        , m_text(cause + ": " + path)
        , m_cause(cause)
        , m_path(path)
    {
    }

    /// The system's description without the path, for a message that names the path itself; what() when the
    /// two were not given apart.
    std::string cause() const { return m_cause.empty() ? m_text : m_cause; }
    /// The whole text, a NUL in it included, where what() ends at the first one: a text that another program
    /// wrote (the install lock's holder) may hold one, and the sentence around it must still reach its end.
    const std::string& text() const { return m_text; }
    /// The path the failure names, as the system was given it (the host path); empty when the two were not given
    /// apart.
    const std::string& path() const { return m_path; }

private:
    std::string m_text;
    std::string m_cause;
    std::string m_path;
};

/// Throws the system error `code` (an errno value; on Windows a GetLastError code) met on `path`, which every
/// such error names: "[Errno 2] No such file or directory: /x/y". Errors name the path as the system was given
/// it, the host path; on Windows that is the Windows-form text the caller gave.
[[noreturn]] void fail(int code, const std::string& path);

/// Throws the error for something at `path` that is no regular file (a folder, a pipe, a device) where only a
/// file's bytes will do.
[[noreturn]] void fail_not_regular(const std::string& path);

/// Throws the error for a file at `path` that has more than one link: another name of someone's file, which must
/// be neither written nor held as if it were ours.
[[noreturn]] void fail_more_than_one_link(const std::string& path);

/// The description of a failure without the path that it names, for a message that names the path itself:
/// Error::cause() for a platform::Error, what() for anything else.
std::string cause_of(const std::exception& e);

/// The whole text of a failure: Error::text() for a platform::Error, what() for anything else.
std::string text_of(const std::exception& e);

} // namespace platform
