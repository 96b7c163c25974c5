/*
 * Lists a folder's entries with link and folder flags, and gives a file's size, on POSIX hosts;
 * both map the path through host_path and throw through fail on a system error.
 */
#include "platform/Walk.h"

#include "platform/Error.h"
#include "platform/HostPath.h"
#include "platform/posix/FolderNames_posix.h"

#include <cerrno>

#include <sys/stat.h>

namespace platform
{

std::vector<WalkEntry> walk_folder(const std::string& folder)
{
    const std::string path = host_path(folder);
    const posix::FolderNames listing = posix::folder_names(path);
    if (listing.open_error != 0) {
        fail(listing.open_error, path);
    }
    std::vector<WalkEntry> entries;
    for (const std::string& name : listing.names) {
        WalkEntry entry;
        entry.name = name;
        const std::string full = path + "/" + name;
        struct stat st {
        };
        // An entry that lstat cannot read is still listed, with the flags WalkEntry starts with.
        if (lstat(full.c_str(), &st) == 0) {
            entry.is_link = S_ISLNK(st.st_mode);
            // lstat describes the link itself; only stat, which follows it, shows whether it leads
            // to a folder.
            entry.is_folder
                = S_ISDIR(st.st_mode) || (entry.is_link && stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::uint64_t file_size(const std::string& path)
{
    const std::string host = host_path(path);
    struct stat st {
    };
    if (stat(host.c_str(), &st) != 0) {
        fail(errno, host);
    }
    // stat follows links, so this is the size of the target.
    return static_cast<std::uint64_t>(st.st_size);
}

} // namespace platform
