#pragma once

#include <string>
#include <vector>

// The one reading of a folder's entries on Windows. It only reports how the reading ended: whether a folder that
// cannot be read is an error or an empty one is each caller's own choice.
namespace platform::win32
{

/// Which entries folder_names keeps.
enum class Names {
    All,
    /// Only folders (and links or junctions to them): the names of the others are not even converted, so a file
    /// whose name is no UTF-16 stands in no one's way.
    Folders,
};

/// One entry as the system lists it, before any link is followed.
struct FolderEntry {
    std::string name;
    bool folder = false; ///< a folder, or a link, junction or mount point that the system marks as one
    bool reparse_point = false; ///< a link, a junction or a mount point, whatever it leads to
    unsigned long reparse_tag = 0; ///< its IO_REPARSE_TAG_ value; 0 where it is no reparse point
};

/// A folder's entries, in the order the system lists them, without "." and "..", and how the reading ended.
struct FolderNames {
    std::string folder; ///< the folder as the caller named it
    std::vector<FolderEntry> entries;
    unsigned long open_error = 0; ///< the GetLastError code when the listing could not begin; `entries` is empty
    unsigned long read_error = 0; ///< the code when it stopped part-way; `entries` holds what came before

    /// The entries; either failure throws platform::Error naming the folder.
    std::vector<FolderEntry> or_fail() &&;
};

/// The entries of the folder at the Windows path `folder`. Text that is no UTF-8, or an entry's name that is no
/// UTF-16 (a lone surrogate, which NTFS allows), throws platform::Error naming the folder or that entry.
FolderNames folder_names(const std::string& folder, Names which = Names::All);

} // namespace platform::win32
