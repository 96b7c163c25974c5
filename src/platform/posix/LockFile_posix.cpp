#include "platform/posix/LockFile_posix.h"

#include "platform/Error.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::posix
{

int open_lock_file(const std::string& path, int access)
{
    // Looked at first, so that nothing but a file is ever opened: opening a device can act on it. A link is left
    // to O_NOFOLLOW, which also holds for a link put in its place after this look.
    if (struct stat st{}; lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        fail_not_regular(path);
    }
    // Not blocking, for a pipe put in its place since: it would wait for a writer that never comes.
    const int fd = open(path.c_str(), access | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd < 0) {
        fail(errno, path);
    }
    struct stat st {
    };
    if (fstat(fd, &st) != 0) {
        const int err = errno;
        close(fd);
        fail(err, path);
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        fail_not_regular(path);
    }
    if (st.st_nlink > 1) {
        close(fd);
        fail_more_than_one_link(path);
    }
    return fd;
}

} // namespace platform::posix
