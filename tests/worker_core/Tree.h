#pragma once

#include "platform/HostPath.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

/// Small file-tree helpers for worker tests. Paths are UTF-8 Windows-form text, as the worker
/// takes them; the host form is made with platform::host_path.
namespace tree
{

inline std::filesystem::path host(const std::string& path)
{
    return std::filesystem::u8path(platform::host_path(path));
}

/// Writes a file, creating the folders above it.
inline void put(const std::string& path, const std::string& content = "x")
{
    const auto file = host(path);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

inline void make_folder(const std::string& path)
{
    std::filesystem::create_directories(host(path));
}

inline bool exists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(host(path), ec);
}

inline std::string get(const std::string& path)
{
    std::ifstream in(host(path), std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

/// Every entry under the folder, relative and "/"-separated; folders end with "/".
inline std::set<std::string> entries(const std::string& folder)
{
    std::set<std::string> out;
    const auto root = host(folder);
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::string rel = it->path().lexically_relative(root).generic_u8string();
        out.insert(it->is_directory() ? rel + "/" : rel);
    }
    return out;
}

} // namespace tree
