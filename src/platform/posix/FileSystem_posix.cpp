/*
 * Implements the platform file-system calls on POSIX hosts: each takes a Windows-form path, turns
 * it into a host path with host_path, and works on that through POSIX calls, throwing
 * platform::Error through fail on failure. create_folders hands off to the recursive make_folders,
 * list_folder to the shared folder reader, and read_small_file checks the file both before and
 * after opening it. path_limits and path_units report lengths as the host form counts them.
 */
#include "platform/FileSystem.h"

#include "platform/Error.h"
#include "platform/HostPath.h"
#include "platform/System.h"
#include "platform/posix/FileCopy_posix.h"
#include "platform/posix/FolderNames_posix.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
using posix::Fd;

namespace
{

    // Tries mkdir first and goes up only on ENOENT: the parent is made by recursion, then this
    // folder again. EEXIST counts as success only when a folder is there; anything else there
    // fails as ENOTDIR.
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
        // Trailing slashes are skipped so that the parent of "/a/b/" is found: end drops to 4,
        // rfind from index 3 finds the slash at 2, and the parent is "/a".
        auto end = host.size();
        while (end > 0 && host[end - 1] == '/') {
            --end;
        }
        const auto slash = host.rfind('/', end == 0 ? 0 : end - 1);
        // With no slash, or only the root's, there is no parent to make, so the first ENOENT
        // stands.
        if (slash == std::string::npos || slash == 0) {
            fail(err, host);
        }
        make_folders(host.substr(0, slash));
        if (::mkdir(host.c_str(), 0777) != 0 && errno != EEXIST) {
            fail(errno, host);
        }
    }

} // namespace

PathKind kind_or_none(const std::string& path)
{
    struct stat st {
    };
    // stat follows links, so a link to a folder is Folder; any failure, not only ENOENT, gives
    // None.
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
    return posix::folder_names(host).or_fail(host);
}

void create_folders(const std::string& folder)
{
    const std::string host = host_path(folder);
    if (host.empty()) {
        fail(ENOENT, host);
    }
    make_folders(host);
}

std::string current_folder()
{
    std::string buf(PATH_MAX, '\0');
    if (::getcwd(buf.data(), buf.size()) == nullptr) {
        throw Error(error_text(errno));
    }
    // getcwd ends the text with a NUL inside the PATH_MAX buffer; the string is cut to it.
    buf.resize(std::char_traits<char>::length(buf.c_str()));
    return buf;
}

std::string read_small_file(const std::string& path, std::size_t limit)
{
    const std::string host = host_path(path);
    // Looked at before it is opened: opening a device can act on it, and opening a pipe can wait for ever.
    struct stat before {
    };
    if (::stat(host.c_str(), &before) != 0) {
        fail(errno, host);
    }
    if (!S_ISREG(before.st_mode)) {
        fail_not_regular(host);
    }
    // O_NONBLOCK for the case that something else was put in its place since.
    const Fd in(::open(host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (in.get() < 0) {
        fail(errno, host);
    }
    struct stat now {
    };
    if (::fstat(in.get(), &now) != 0) {
        fail(errno, host);
    }
    // The same device and inode as the earlier stat prove that the open file is the regular file
    // looked at, not one put in its place since.
    if (!S_ISREG(now.st_mode) || now.st_dev != before.st_dev || now.st_ino != before.st_ino) {
        fail_not_regular(host);
    }
    std::string bytes;
    char buf[1 << 14];
    for (;;) {
        const ssize_t n = ::read(in.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(errno, host);
        }
        if (n == 0) {
            return bytes;
        }
        // Checked before appending: with limit 10, reads of 8 and then 5 bytes throw at 13, while
        // a file of exactly 10 bytes ends at the read that returns 0.
        if (bytes.size() + static_cast<std::size_t>(n) > limit) {
            throw Error("Longer than " + std::to_string(limit) + " bytes", host);
        }
        bytes.append(buf, static_cast<std::size_t>(n));
    }
}

PathLimits path_limits()
{
    // PATH_MAX counts the closing NUL.
    return { PATH_MAX - 1, PATH_MAX - 1, NAME_MAX };
}

std::size_t path_units(const std::string& path)
{
    // The host form loses a drive prefix ("C:\x" is "/x") and is otherwise as long as the text.
    if (path.size() >= 2 && path[1] == ':') {
        // "C:\x" (4) gives 2 for "/x"; "C:x" (3) drops only the colon's pair to "/x", 2; "C:"
        // gives 1 for "/".
        return path.size() - (path.size() > 2 && (path[2] == '\\' || path[2] == '/') ? 2 : 1);
    }
    return path.size();
}

} // namespace platform
