#include "platform/FileSystem.h"

#include "platform/Error.h"
#include "platform/HostPath.h"
#include "platform/System.h"

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{

    [[noreturn]] void fail(int code, const std::string& host)
    {
        throw Error(error_text(code) + ": " + host);
    }

    /// Closes the descriptor when it goes; close() errors are checked where they matter.
    class Fd
    {
    public:
        explicit Fd(int fd)
            : m_fd(fd)
        {
        }
        ~Fd()
        {
            if (m_fd >= 0) {
                ::close(m_fd);
            }
        }
        Fd(const Fd&) = delete;
        Fd& operator=(const Fd&) = delete;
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

    std::string base_name(const std::string& host)
    {
        auto end = host.size();
        while (end > 1 && host[end - 1] == '/') {
            --end;
        }
        const auto slash = host.rfind('/', end - 1);
        return slash == std::string::npos ? host.substr(0, end) : host.substr(slash + 1, end - slash - 1);
    }

    void make_folders(const std::string& host)
    {
        if (::mkdir(host.c_str(), 0777) == 0) {
            return;
        }
        const int err = errno;
        if (err == EEXIST) {
            struct stat st {
            };
            if (::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                return;
            }
            fail(ENOTDIR, host);
        }
        if (err != ENOENT) {
            fail(err, host);
        }
        auto end = host.size();
        while (end > 0 && host[end - 1] == '/') {
            --end;
        }
        const auto slash = host.rfind('/', end == 0 ? 0 : end - 1);
        if (slash == std::string::npos || slash == 0) {
            fail(err, host);
        }
        make_folders(host.substr(0, slash));
        if (::mkdir(host.c_str(), 0777) != 0 && errno != EEXIST) {
            fail(errno, host);
        }
    }

    /// The target is opened without truncation so that copying a file onto itself cannot wipe it.
    int open_target(std::string& host, const std::string& source_host)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
            if (fd >= 0) {
                return fd;
            }
            const int err = errno;
            if (err == EISDIR && attempt == 0) {
                host += (host.back() == '/' ? "" : "/") + base_name(source_host);
                continue;
            }
            // Windows replaces a read-only file on a re-install once its attribute is cleared; so do we.
            struct stat st {
            };
            if (err == EACCES && ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)
                && ::chmod(host.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0) {
                continue;
            }
            fail(err, host);
        }
        fail(EACCES, host);
    }

    bool falls_back(int err)
    {
        return err == EXDEV || err == ENOSYS || err == EOPNOTSUPP || err == EINVAL || err == EBADF || err == ETXTBSY
            || err == EPERM;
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

} // namespace

PathKind path_kind(const std::string& path)
{
    struct stat st {
    };
    if (::stat(host_path(path).c_str(), &st) != 0) {
        return PathKind::None;
    }
    if (S_ISREG(st.st_mode)) {
        return PathKind::File;
    }
    return S_ISDIR(st.st_mode) ? PathKind::Folder : PathKind::Other;
}

std::vector<std::string> list_folder(const std::string& folder)
{
    const std::string host = host_path(folder);
    DIR* dir = ::opendir(host.c_str());
    if (dir == nullptr) {
        fail(errno, host);
    }
    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            const int err = errno;
            ::closedir(dir);
            if (err != 0) {
                fail(err, host);
            }
            return names;
        }
        const char* n = entry->d_name;
        if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) {
            continue;
        }
        names.emplace_back(n);
    }
}

void create_folders(const std::string& folder)
{
    const std::string host = host_path(folder);
    if (host.empty()) {
        fail(ENOENT, host);
    }
    make_folders(host);
}

void copy_file(const std::string& from, const std::string& to)
{
    const std::string source_host = host_path(from);
    std::string target_host = host_path(to);
    if (target_host.empty()) {
        fail(ENOENT, target_host);
    }

    Fd in(::open(source_host.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        fail(errno, source_host);
    }
    struct stat src {
    };
    if (::fstat(in.get(), &src) != 0) {
        fail(errno, source_host);
    }
    if (S_ISDIR(src.st_mode)) {
        fail(EISDIR, source_host);
    }

    Fd out(open_target(target_host, source_host));
    struct stat dst {
    };
    if (::fstat(out.get(), &dst) != 0) {
        fail(errno, target_host);
    }
    if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) {
        throw Error("the source and the target are the same file: " + target_host);
    }
    if (dst.st_size > 0 && ::ftruncate(out.get(), 0) != 0) {
        fail(errno, target_host);
    }

    copy_bytes(in.get(), out.get(), src.st_size, target_host);

    const timespec times[2] = { src.st_atim, src.st_mtim };
    if (::futimens(out.get(), times) != 0) {
        fail(errno, target_host);
    }
    // The owner write bit plays the part of the read-only attribute, in both directions: a
    // privileged user can open a read-only target for writing, which must not leave it read-only.
    const mode_t mode = dst.st_mode & 07777;
    mode_t wanted = (src.st_mode & S_IWUSR) ? (mode | S_IWUSR) : (mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH));
    // Execute bits have no Windows counterpart, but without them the installed launcher and
    // uninstaller could not be started on this host; granted where the new file is readable, so
    // the umask still has its say.
    wanted |= src.st_mode & ((mode & (S_IRUSR | S_IRGRP | S_IROTH)) >> 2);
    if (wanted != mode && ::fchmod(out.get(), wanted) != 0) {
        fail(errno, target_host);
    }
    // A late write error (a full disk on some file systems) only shows up on close.
    if (::close(out.release()) != 0) {
        fail(errno, target_host);
    }
}

std::string current_folder()
{
    std::string buf(PATH_MAX, '\0');
    if (::getcwd(buf.data(), buf.size()) == nullptr) {
        throw Error(error_text(errno));
    }
    buf.resize(std::char_traits<char>::length(buf.c_str()));
    return buf;
}

} // namespace platform
