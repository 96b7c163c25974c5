#include "platform/InstallLock.h"

#include "platform/Error.h"
#include "platform/Registry.h"
#include "platform/posix/LockFile_posix.h"
#include "platform/posix/PrivateFolders_posix.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform
{

namespace
{

    /// What a holder wrote into the lock; a holder may be writing it this moment, so a short or empty text is
    /// no error.
    std::string holder_folder(int fd)
    {
        // Far above any folder's path; the rest of a longer text is left unread.
        constexpr std::size_t most = 65536;
        std::string text;
        char buf[4096];
        for (off_t at = 0; text.size() < most;) {
            const ssize_t n = pread(fd, buf, std::min(sizeof buf, most - text.size()), at);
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
    const int fd = posix::open_lock_file(lock_file, O_RDWR);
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
