/*
 * Makes a host folder and each folder above it as the user's own, going from the top down.
 */
#include "platform/posix/PrivateFolders_posix.h"

#include "platform/Error.h"

#include <cerrno>

#include <sys/stat.h>

namespace platform::posix
{

void make_private_folders(const std::string& folder)
{
    // Starting at 1 skips the root: "/a/b" tries "/a", then "/a/b".
    for (std::size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos != folder.size() && folder[pos] != '/') {
            continue;
        }
        const std::string part = folder.substr(0, pos);
        if (mkdir(part.c_str(), 0700) == 0) {
            continue;
        }
        const int err = errno;
        // EEXIST on something other than a folder is reported as ENOTDIR.
        if (struct stat st{}; err != EEXIST || stat(part.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            fail(err == EEXIST ? ENOTDIR : err, part);
        }
    }
}

} // namespace platform::posix
