/*
 * Describes one entry relative to an open folder. On Linux it uses statx, which also gives the
 * mount id and mount-root flag; fstatat is used only where statx reports ENOSYS. on_other_mount
 * compares the result with a known mount.
 */
#include "platform/posix/Mount_posix.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace platform::posix
{

Place place_of(int dir_fd, const char* name)
{
    Place place;
#if defined(__linux__)
    struct statx sx {
    };
    // AT_EMPTY_PATH with an empty name describes dir_fd itself; AT_NO_AUTOMOUNT keeps an automount
    // point from being mounted by the look.
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (*name == '\0' ? AT_EMPTY_PATH : 0);
    if (statx(dir_fd, name, flags, STATX_TYPE | STATX_INO | STATX_MNT_ID, &sx) == 0) {
        place.exists = true;
        place.inode = sx.stx_ino;
        place.folder = S_ISDIR(sx.stx_mode);
        place.link = S_ISLNK(sx.stx_mode);
        // True only when the kernel says the attribute is known and set; otherwise false.
        place.mount_root
            = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
        // Encoded as stat's st_dev, so that identities from either call compare.
        place.device = static_cast<std::uint64_t>(makedev(sx.stx_dev_major, sx.stx_dev_minor));
        // Without a mount id, the device number is used, so comparisons still work at the device
        // level.
        place.mount = (sx.stx_mask & STATX_MNT_ID) != 0 ? sx.stx_mnt_id : place.device;
        return place;
    }
    // Any other statx failure leaves exists false, with errno kept for the caller.
    if (errno != ENOSYS) {
        return place;
    }
#endif
    struct stat st {
    };
    // On this path mount_root stays false, so only a device change shows another mount.
    if (fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW | (*name == '\0' ? AT_EMPTY_PATH : 0)) == 0) {
        place.exists = true;
        place.folder = S_ISDIR(st.st_mode);
        place.link = S_ISLNK(st.st_mode);
        place.device = static_cast<std::uint64_t>(st.st_dev);
        place.mount = place.device;
        place.inode = static_cast<std::uint64_t>(st.st_ino);
    }
    return place;
}

bool on_other_mount(const Place& place, std::uint64_t mount)
{
    // mount_root also catches a mount's root whose mount value equals the one passed.
    return place.mount_root || place.mount != mount;
}

} // namespace platform::posix
