#include "installer/DiskSpace.h"

#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/System.h"
#include "platform/Walk.h"
#include "platform/WinPath.h"

#include <charconv>
#include <cstdint>
#include <vector>

double getLocalSpace(const std::string& folder)
{
    const std::string where
        = platform::kind_or_none(folder) == platform::PathKind::None ? platform::current_folder() : folder;
    return static_cast<double>(platform::free_bytes(where)) / 1024.0 / 1024.0 / 1024.0;
}

std::string space_line(int required_kb, double free_gb)
{
    // As "%.2f" would write it, without the decimal comma that the user's locale may give printf.
    char free[400]; // room for any double in fixed notation
    const auto written = std::to_chars(free, free + sizeof free, free_gb, std::chars_format::fixed, 2);
    return "所需空间：" + std::to_string(required_kb / 1024) + "MB   可用空间：" + std::string(free, written.ptr)
        + "GB";
}

double get_dir_size(const std::string& dir_path)
{
    std::uint64_t bytes = 0;
    // Top down, with an explicit stack rather than recursion: a deep tree cannot overflow it.
    std::vector<std::string> pending{ dir_path };
    while (!pending.empty()) {
        const std::string folder = pending.back();
        pending.pop_back();
        std::vector<platform::WalkEntry> entries;
        try {
            entries = platform::walk_folder(folder);
        } catch (const platform::Error&) {
            continue; // an unreadable folder, or nothing there at all
        }
        std::vector<std::string> subfolders;
        for (const platform::WalkEntry& e : entries) {
            const std::string path = winpath::join(folder, e.name);
            if (!e.is_folder) {
                bytes += platform::file_size(path);
            } else if (!e.is_link) {
                subfolders.push_back(path);
            }
        }
        // Reversed onto the stack, so the subfolders are visited in listing order.
        pending.insert(pending.end(), subfolders.rbegin(), subfolders.rend());
    }
    return static_cast<double>(bytes) / 1024.0;
}
