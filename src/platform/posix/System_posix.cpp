#include "platform/System.h"

#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/HostPath.h"
#include "platform/WinPath.h"
#include "platform/posix/ErrnoMessage_posix.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <pwd.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform
{

std::uint64_t free_bytes(const std::string& folder)
{
    const std::string host = host_path(folder);
    struct statvfs st {
    };
    if (statvfs(host.c_str(), &st) != 0) {
        fail(errno, host);
    }
    return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

std::string login_name()
{
    if (const passwd* pw = getpwuid(geteuid()); pw != nullptr && pw->pw_name != nullptr && *pw->pw_name) {
        return pw->pw_name;
    }
    if (const char* user = std::getenv("USER"); user != nullptr && *user) {
        return user;
    }
    throw Error("the login name of the current user cannot be read");
}

std::string full_path(const std::string& path)
{
    if (winpath::is_absolute(path)) {
        return winpath::normalize(path);
    }
    return winpath::normalize(winpath::join(current_folder(), path));
}

std::optional<std::string> environment(const std::string& name)
{
    if (const char* value = std::getenv(name.c_str())) {
        return std::string(value);
    }
    return std::nullopt;
}

bool has_display()
{
    // An empty value names no display: the X and Wayland clients would fail to connect.
    for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY" }) {
        if (const char* value = std::getenv(name); value != nullptr && *value) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> program_arguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

std::string executable_path()
{
    char buf[PATH_MAX];
    const char* const self = "/proc/self/exe";
    const ssize_t n = readlink(self, buf, sizeof buf - 1);
    if (n < 0) {
        fail(errno, self);
    }
    return std::string(buf, static_cast<std::size_t>(n));
}

std::string error_text(int code)
{
    return "[Errno " + std::to_string(code) + "] " + posix::errno_message(code);
}

void set_up_console()
{
    // The system gives a file the lowest number that is free. A standard stream closed by the caller would
    // otherwise be the install lock or a copied file, and every line for the console would be written into it.
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // The wrong way round, so that it fails as the closed stream did; left open for the programs started.
        int null = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (null >= 0 && null != fd) {
            const int moved = dup2(null, fd);
            close(null);
            null = moved;
        }
        // Not even the null device: no file can be opened safely, and nothing can be said where it was closed.
        if (null != fd) {
            std::_Exit(1);
        }
    }
    // A reader that has gone (InstallSetup --help | true) must make a write fail, which the caller reports
    // and ends with exit code 1, not end the program without a word.
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace platform
