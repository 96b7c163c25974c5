#pragma once

#include <cstdint>

// Which mount a file-system entry belongs to: the rd stand-in, the look at the old client folder and the copy
// all go by it, so that they agree on where another file system begins.
namespace platform::posix
{

/// An entry as the mount table sees it. The Linux mount id tells bind mounts of one file system apart, which the
/// device number cannot; the device number is the fallback where the kernel gives no mount id.
struct Place {
    bool exists = false;
    bool folder = false;
    bool link = false;
    bool mount_root = false; ///< known only where the kernel reports it
    std::uint64_t mount = 0;
    std::uint64_t device = 0; ///< as stat's st_dev
    std::uint64_t inode = 0;
};

/// The entry `name` in the open folder `dir_fd`, a link not followed; an empty name is the folder itself.
/// exists is false when it cannot be looked at (errno tells why).
Place place_of(int dir_fd, const char* name);

/// True when the entry lies on another mount than `mount`, or another file system is mounted right there.
bool on_other_mount(const Place& place, std::uint64_t mount);

} // namespace platform::posix
