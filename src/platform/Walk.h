#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a walk of a folder tree needs beyond FileSystem.h: the kind of every entry with links
// told apart, and file sizes. Paths are Windows-form text; failures throw platform::Error.
namespace platform
{

struct WalkEntry {
    std::string name;
    bool is_folder = false; ///< a folder, or a link that leads to one
    bool is_link = false; ///< a symbolic link (Windows: a reparse point), whatever it leads to
};

/// The folder's entries in the order the file system lists them, without "." and "..".
std::vector<WalkEntry> walk_folder(const std::string& folder);

/// The size in bytes of the file the path names, links followed.
std::uint64_t file_size(const std::string& path);

} // namespace platform
