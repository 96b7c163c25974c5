#pragma once

#include "platform/FileSystem.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What a path is, as opposed to how it is written. Paths are Windows-form text; failures throw
// platform::Error with the system's description and the path.
namespace platform
{

struct Entry {
    PathKind kind = PathKind::None;
    /// The path's own last part is a symbolic link (on Windows a reparse point), whatever it leads to.
    bool link = false;
    /// Together they name one object of the file system, whatever path leads to it.
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
};

/// One folder of the file system, whatever path leads to it: an Entry's volume and index.
using FolderId = std::pair<std::uint64_t, std::uint64_t>;

/// The object the path names, links followed. Nothing there (a dangling link included, with `link` set) is
/// kind None; any other failure to examine it throws, so that nothing unexamined is silently passed over.
/// The volume and index are filled in for folders.
Entry examine(const std::string& path);

/// The path the system itself arrives at: the real path of the longest existing prefix (links,
/// junctions, drive prefixes and short names resolved by the system) with the rest appended
/// and normalised, in Windows form.
std::string resolved_path(const std::string& path);

/// What removing a folder tree takes, seen before it is removed: the tree as "rd /s" walks it, which
/// follows no link (nor junction) and enters no other mount.
struct TreeSurvey {
    /// Every folder of the tree, the top included; empty when nothing is there or the top is a link.
    std::vector<FolderId> folders;
    /// The first folder of the tree (the top included) where another file system is mounted, in Windows form;
    /// empty when there is none.
    std::string mount_point;
};

/// Walks the tree at `folder`. Throws when a part of it cannot be looked at.
TreeSurvey survey_tree(const std::string& folder);

/// How much of a path folders_on_the_way follows.
enum class Way {
    Whole, ///< from the root or the current folder on
    LastName, ///< from the folder that holds the last name (reached as the system reaches it) on
};

/// The folders whose entries the system reads to get from the path's text to what it names: the folder of
/// every name it looks up, through every link on the way, each once, in the order met. Ends where a name is
/// missing. Windows: the folders of the text up to the first link and of that link's final path.
std::vector<FolderId> folders_on_the_way(const std::string& path, Way way = Way::Whole);

} // namespace platform
