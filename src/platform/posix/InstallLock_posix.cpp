#include "platform/InstallLock.h"

#include "platform/Error.h"
#include "platform/Registry.h"
#include "platform/posix/PrivateFolders_posix.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

namespace
{

    /// What a holder wrote into the lock; a holder may be writing it this moment, so a short or empty text is
    /// no error.
    std::string holder_folder(int fd)
    {
        std::string text;
        char buf[4096];
        for (off_t at = 0; text.size() < 65536;) {
            const ssize_t n = pread(fd, buf, sizeof buf, at);
            if (n <= 0) {
                break;
            }
            text.append(buf, static_cast<std::size_t>(n));
            at += n;
        }
        return text;
    }

} // namespace

std::string InstallLock::file()
{
    const std::string hive = registry_file();
    if (hive.empty()) {
        throw Error("no folder for the install lock: neither XDG_CONFIG_HOME nor HOME is set");
    }
    return hive.substr(0, hive.find_last_of('/') + 1) + "install.lock";
}

bool InstallLock::try_take(const std::string& lock_file, const std::string& folder, std::string& held_for)
{
    release();
    held_for.clear();
    posix::make_private_folders(lock_file.substr(0, lock_file.find_last_of('/')));
    // Only a regular file of this name is ever a lock: a link is not followed, and a pipe or a device in its
    // place is not waited on.
    const int fd = open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        fail(errno, lock_file);
    }
    if (struct stat st{}; fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        throw Error("Not a regular file", lock_file);
    }
    // flock belongs to this open file, which only this process has (O_CLOEXEC): it goes when the process ends.
    int rc = 0;
    while ((rc = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) { }
    if (rc != 0) {
        const int err = errno;
        if (err == EWOULDBLOCK) {
            held_for = holder_folder(fd);
        }
        close(fd);
        if (err != EWOULDBLOCK) {
            fail(err, lock_file);
        }
        return false;
    }
    // Only said to whoever is refused: a full disk that keeps it unwritten leaves the lock held all the same.
    if (ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = pwrite(fd, folder.data(), folder.size(), 0);
    }
    m_handle = fd;
    return true;
}

void InstallLock::release() noexcept
{
    if (m_handle != k_none) {
        close(static_cast<int>(m_handle));
        m_handle = k_none;
    }
}

} // namespace platform
