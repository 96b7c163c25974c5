#pragma once

#include <cstdint>
#include <string>

// What a path is, as opposed to how it is written. Paths are Windows-form text; failures throw
// platform::Error with the system's description and the path.
namespace platform {

enum class EntryKind { None, File, Folder, Other };

struct Entry {
    EntryKind kind = EntryKind::None;
    /// Together they name one object of the file system, whatever path leads to it.
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
};

/// The object the path names, links followed. Nothing there (a dangling link included) is kind
/// None; any other failure to examine it throws, so that nothing unexamined is silently passed over.
/// The volume and index are filled in for folders.
Entry examine(const std::string& path);

/// The path the system itself arrives at: the real path of the longest existing prefix (links,
/// junctions, "..", drive prefixes and short names resolved by the system) with the rest appended
/// and normalised, in Windows form.
std::string resolved_path(const std::string& path);

} // namespace platform
