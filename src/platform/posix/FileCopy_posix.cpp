#include "platform/posix/FileCopy_posix.h"

#include "platform/Error.h"
#include "platform/System.h"

#include <cerrno>
#include <csignal>
#include <mutex>

#include <fcntl.h>
#include <sys/sendfile.h>
#include <unistd.h>

namespace platform::posix
{
namespace
{

    bool falls_back(int err)
    {
        return err == EXDEV || err == ENOSYS || err == EOPNOTSUPP || err == EINVAL || err == EBADF || err == ETXTBSY
            || err == EPERM;
    }

    void ignore_signal(int) { }

} // namespace

Fd::~Fd()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

Fd& Fd::operator=(Fd&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = other.release();
    }
    return *this;
}

Fd open_source(const std::string& host, struct stat& st)
{
    // O_NONBLOCK lets a FIFO without a writer open at once instead of waiting for one; O_NOCTTY keeps a
    // terminal from becoming ours.
    Fd in(::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (in.get() < 0) {
        fail(errno, host);
    }
    if (::fstat(in.get(), &st) != 0) {
        fail(errno, host);
    }
    if (S_ISDIR(st.st_mode)) {
        fail(EISDIR, host);
    }
    if (!S_ISREG(st.st_mode)) {
        fail_not_regular(host);
    }
    // O_NONBLOCK stays: it has no effect on a regular file, and one call less per file counts in a large payload.
    return in;
}

void copy_bytes(int in, int out, off_t size, const std::string& host)
{
    constexpr std::size_t chunk = std::size_t(1) << 30;
    bool use_range = true;
    bool use_sendfile = true;
    off_t done = 0;
    for (;;) {
        ssize_t n = -1;
        if (use_range) {
            n = ::copy_file_range(in, nullptr, out, nullptr, chunk, 0);
            // Some pseudo file systems answer 0 at once; only trust 0 once the size is reached.
            if (n == 0 && done < size) {
                use_range = false;
                continue;
            }
            if (n < 0 && falls_back(errno)) {
                use_range = false;
                continue;
            }
        } else if (use_sendfile) {
            n = ::sendfile(out, in, nullptr, chunk);
            if (n < 0 && (errno == EINVAL || errno == ENOSYS)) {
                use_sendfile = false;
                continue;
            }
        } else {
            char buf[1 << 16];
            n = ::read(in, buf, sizeof buf);
            for (ssize_t written = 0; n > 0 && written < n;) {
                const ssize_t w = ::write(out, buf + written, static_cast<std::size_t>(n - written));
                if (w < 0) {
                    if (errno == EINTR) {
                        continue;
                    }
                    fail(errno, host);
                }
                written += w;
            }
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(errno, host);
        }
        if (n == 0) {
            return;
        }
        done += n;
    }
}

void copy_times_and_mode(int out, const struct stat& src, const struct stat& dst, const std::string& host)
{
    const timespec times[2] = { src.st_atim, src.st_mtim };
    if (::futimens(out, times) != 0) {
        fail(errno, host);
    }
    // The owner write bit plays the part of the read-only attribute, in both directions: a
    // privileged user can open a read-only target for writing, which must not leave it read-only.
    const mode_t mode = dst.st_mode & 07777;
    mode_t wanted = (src.st_mode & S_IWUSR) ? (mode | S_IWUSR) : (mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH));
    // Execute bits have no Windows counterpart, but without them the installed launcher and
    // uninstaller could not be started on this host; granted where the new file is readable, so
    // the umask still has its say.
    wanted |= src.st_mode & ((mode & (S_IRUSR | S_IRGRP | S_IROTH)) >> 2);
    if (wanted != mode && ::fchmod(out, wanted) != 0) {
        fail(errno, host);
    }
}

void survive_file_size_limit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current {
        };
        // A handler or SIG_IGN that the program chose itself stays.
        if (::sigaction(SIGXFSZ, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO)
            || current.sa_handler != SIG_DFL) {
            return;
        }
        struct sigaction quiet {
        };
        quiet.sa_handler = ignore_signal;
        quiet.sa_flags = SA_RESTART;
        sigemptyset(&quiet.sa_mask);
        ::sigaction(SIGXFSZ, &quiet, nullptr);
    });
}

} // namespace platform::posix
