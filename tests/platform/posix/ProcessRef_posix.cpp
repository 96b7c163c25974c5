#include "ProcessRef.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

// Called through syscall(): glibc 2.36's <sys/pidfd.h> declares them without C linkage for C++.
namespace
{

int pidfd_open(pid_t pid)
{
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

int pidfd_send_signal(int fd, int signal)
{
    return static_cast<int>(syscall(SYS_pidfd_send_signal, fd, signal, nullptr, 0));
}

} // namespace

ProcessRef::ProcessRef(std::uint32_t id)
    : m_id(id)
{
    // 0 and what turns negative as a pid_t name no single process.
    const int fd = id == 0 || id > static_cast<std::uint32_t>(INT_MAX) ? -1 : pidfd_open(static_cast<pid_t>(id));
    if (fd < 0) {
        m_error = id == 0 || id > static_cast<std::uint32_t>(INT_MAX) ? std::strerror(ESRCH) : std::strerror(errno);
        return;
    }
    m_ref = fd;
    m_valid = true;
}

ProcessRef::~ProcessRef()
{
    if (m_valid) {
        close(static_cast<int>(m_ref));
    }
}

bool ProcessRef::running() const
{
    // A pidfd turns readable when its process ends, a zombie included.
    pollfd p{ static_cast<int>(m_ref), POLLIN, 0 };
    return m_valid && poll(&p, 1, 0) == 0;
}

std::string ProcessRef::image_name() const
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(m_id) + "/exe", ec);
    return ec ? std::string() : exe.filename().string();
}

void ProcessRef::kill()
{
    if (m_valid) {
        pidfd_send_signal(static_cast<int>(m_ref), SIGKILL);
    }
}

std::uint32_t own_process_id()
{
    return static_cast<std::uint32_t>(getpid());
}
