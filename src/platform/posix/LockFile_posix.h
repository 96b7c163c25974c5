#pragma once

#include <string>

namespace platform::posix
{

/// Opens the lock file at the host path `path`, made (0600) when it is not there, for `access` (O_RDONLY or
/// O_RDWR), close-on-exec, so that nothing the holder starts keeps the lock. Only a regular file of its own serves:
/// a link in its place is not followed, a pipe, a socket, a device or a folder there is never opened, and a file with
/// more than one link is refused, since the link is another name of someone's file, which a lock would write into
/// or hold. Never blocks. Throws platform::Error naming `path`.
int open_lock_file(const std::string& path, int access);

} // namespace platform::posix
