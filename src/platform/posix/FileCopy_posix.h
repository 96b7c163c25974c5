#pragma once

#include <string>

#include <fcntl.h>
#include <sys/stat.h>

// The pieces of TargetTree's file copy on POSIX hosts, and the open descriptors that the other backends here use
// as well.
namespace platform::posix
{

/// Opens a folder to go through or to look at, not to read: O_PATH opens one we may search or write to but not
/// read, and fstat and the *at calls accept it all the same.
#ifdef O_PATH
constexpr int folder_flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int folder_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

/// Closes the descriptor when it goes; close() errors are checked where they matter.
class Fd
{
public:
    explicit Fd(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Fd();
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept
        : m_fd(other.release())
    {
    }
    Fd& operator=(Fd&& other) noexcept;
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

/// Opens a copy's source for reading without ever blocking: a FIFO or a device is refused with an error naming
/// it before anything reads from it. `st` receives the source's status.
Fd open_source(const std::string& host, struct stat& st);

/// Copies every byte of `in` to `out`; `size` is the source's size. Errors name `host`.
void copy_bytes(int in, int out, off_t size, const std::string& host);

/// Gives the open copy `out` (whose status is `dst`) the source's times, its read-only state (the owner write
/// bit) and its execute bits.
void copy_times_and_mode(int out, const struct stat& src, const struct stat& dst, const std::string& host);

/// Makes SIGXFSZ harmless for the whole process, once: a write past the file-size limit then fails with EFBIG
/// instead of ending the program. Done with a handler rather than SIG_IGN, because an ignored signal would stay
/// ignored in every program the installer starts, while a handler is reset by exec.
void survive_file_size_limit();

} // namespace platform::posix
