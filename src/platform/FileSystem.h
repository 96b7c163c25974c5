#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Every path here is Windows-form text (see HostPath.h); failures throw platform::Error.
namespace platform
{

/// What a path names; None is nothing at all (a link that leads nowhere included).
enum class PathKind { None, File, Folder, Other };

/// What the path names, links followed, and None also where the system will not say (a folder on the way closed
/// to the user, a link that leads round in a circle, text that names no file): for a choice that passes over what
/// it cannot look at, as a dialog's start folder or a fallback folder does. What acts on the path asks
/// examine() (Entry.h), which throws what keeps it from looking. Never throws.
PathKind kind_or_none(const std::string& path);

/// The folder's entry names in the order the file system lists them, without "." and "..".
std::vector<std::string> list_folder(const std::string& folder);

/// Creates the folder and every missing folder above it.
void create_folders(const std::string& folder);

/// The process's current working folder, in Windows form.
std::string current_folder();

/// The bytes of a small regular file, links followed, read without waiting on anything: where the path leads to
/// anything else (a pipe, a device, a folder) nothing is opened or read, and that, a file of more than `limit`
/// bytes or a failure to read is an error naming the path.
std::string read_small_file(const std::string& path, std::size_t limit);

/// The longest paths the system opens as the installer hands them over, in path_units.
struct PathLimits {
    std::size_t file = 0; ///< a file's whole path
    std::size_t folder = 0; ///< a folder's whole path (Windows makes folders only up to 247 characters)
    std::size_t name = 0; ///< one name of a path
};
PathLimits path_limits();

/// The length of a normalised path text as the system counts it against path_limits(): bytes of the host form
/// here, UTF-16 units on Windows.
std::size_t path_units(const std::string& path);

} // namespace platform
