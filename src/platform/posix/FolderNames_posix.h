#pragma once

#include <string>
#include <vector>

// The one reading of a folder's names on POSIX hosts. It only reports how the reading ended: whether a folder that
// cannot be read is an error or passed over is each caller's own choice.
namespace platform::posix
{

/// Which names folder_names keeps.
enum class Names {
    All,
    /// Only those that the system does not call anything but a folder: a file system that does not say keeps them.
    MaybeFolders,
};

/// A folder's names, in the order the system lists them, without "." and "..", and how the reading ended.
struct FolderNames {
    std::vector<std::string> names;
    int open_error = 0; ///< the errno value when the folder could not be opened; `names` is then empty
    int read_error = 0; ///< the errno value when the reading stopped part-way; `names` holds what came before

    /// The names; either failure throws platform::Error naming `shown`.
    std::vector<std::string> or_fail(const std::string& shown) &&;
};

/// The names in the folder at the host path `folder`.
FolderNames folder_names(const std::string& folder, Names which = Names::All);

/// The names in the folder open at `fd`, read through a duplicate of it; `fd` itself stays open.
FolderNames folder_names(int fd, Names which = Names::All);

} // namespace platform::posix
