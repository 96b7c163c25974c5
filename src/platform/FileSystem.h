#pragma once

#include <string>
#include <vector>

// Every path here is Windows-form text (see HostPath.h); failures throw platform::Error.
namespace platform {

enum class PathKind { None, File, Folder, Other };

/// What the path names, links followed. Never throws: anything unreadable is None.
PathKind path_kind(const std::string& path);

/// The folder's entry names in the order the file system lists them, without "." and "..".
std::vector<std::string> list_folder(const std::string& folder);

/// Creates the folder and every missing folder above it.
void create_folders(const std::string& folder);

/// Copies the bytes of `from` to `to` (replacing a file there; into an existing folder `to`
/// under the source's name), then gives the copy the source's access and modification times
/// and its read-only attribute.
void copy_file(const std::string& from, const std::string& to);

/// The process's current working folder, in Windows form.
std::string current_folder();

} // namespace platform
