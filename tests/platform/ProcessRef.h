#pragma once

#include <cstdint>
#include <string>

/// The system's own reference to one process: a process handle on Windows, a pidfd elsewhere. Unlike the
/// bare id, it keeps meaning that process after it has ended, so nothing done through it can reach a program
/// that got the id afterwards (Wine gives ids out again at once). One file per host: posix/ProcessRef_posix.cpp,
/// win32/ProcessRef_win.cpp.
class ProcessRef
{
public:
    /// Opens the process with that id; valid() is false, and error() says why, when there is none.
    explicit ProcessRef(std::uint32_t id);
    ~ProcessRef();
    ProcessRef(const ProcessRef&) = delete;
    ProcessRef& operator=(const ProcessRef&) = delete;

    bool valid() const { return m_valid; }
    const std::string& error() const { return m_error; }

    /// False once the process has ended (or when the reference is not valid).
    bool running() const;
    /// The file name of the program the process runs, as the system has it; empty when it cannot be read.
    /// Read through the id where the system offers no other way: ask running() afterwards.
    std::string image_name() const;
    /// Ends the process by force.
    void kill();

private:
    std::uint32_t m_id = 0;
    std::intptr_t m_ref = 0;
    bool m_valid = false;
    std::string m_error;
};

/// The id of the calling process (getpid, GetCurrentProcessId).
std::uint32_t own_process_id();
