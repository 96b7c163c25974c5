/*
 * Reads a folder's names on POSIX hosts. Both folder_names overloads end in read_all, which always
 * closes its stream. Failures are kept in open_error or read_error instead of being thrown;
 * or_fail turns either one into an Error.
 */
#include "platform/posix/FolderNames_posix.h"

#include "platform/Error.h"

#include <cerrno>
#include <utility>

#include <dirent.h>
#include <unistd.h>

namespace platform::posix
{
namespace
{

    /// Reads the stream to its end and closes it.
    FolderNames read_all(DIR* dir, Names which)
    {
        FolderNames read;
        for (;;) {
            // readdir returns null both at the end and on an error; only errno, cleared before
            // each call, tells them apart, and 0 means a complete listing.
            errno = 0;
            const dirent* e = ::readdir(dir);
            if (e == nullptr) {
                read.read_error = errno;
                ::closedir(dir);
                return read;
            }
            const char* n = e->d_name;
            if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) {
                continue;
            }
            // DT_UNKNOWN is kept because the file system gave no type, so the entry may be a
            // folder.
            if (which == Names::All || e->d_type == DT_DIR || e->d_type == DT_UNKNOWN) {
                read.names.emplace_back(n);
            }
        }
    }

    FolderNames not_opened(int err)
    {
        FolderNames none;
        none.open_error = err;
        return none;
    }

} // namespace

// Called on an rvalue only, so the names are moved out; open_error is checked before read_error.
std::vector<std::string> FolderNames::or_fail(const std::string& shown) &&
{
    if (open_error != 0) {
        fail(open_error, shown);
    }
    if (read_error != 0) {
        fail(read_error, shown);
    }
    return std::move(names);
}

FolderNames folder_names(const std::string& folder, Names which)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return not_opened(errno);
    }
    return read_all(dir, which);
}

FolderNames folder_names(int fd, Names which)
{
    // A duplicate is read because closedir also closes the descriptor that fdopendir took, and
    // `fd` must stay open. errno is saved before close can change it.
    const int own = ::dup(fd);
    DIR* dir = own >= 0 ? ::fdopendir(own) : nullptr;
    if (dir == nullptr) {
        const int err = errno;
        if (own >= 0) {
            ::close(own);
        }
        return not_opened(err);
    }
    return read_all(dir, which);
}

} // namespace platform::posix
