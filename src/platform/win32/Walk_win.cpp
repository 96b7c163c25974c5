/*
 * Lists a folder's entries and reads file sizes on Windows. Listing copies each entry's name and
 * its folder and reparse-point flags from the folder_names result, and file_size opens the path
 * only to query its size.
 */
#include "platform/Walk.h"

#include "platform/Error.h"
#include "platform/win32/FolderNames_win.h"
#include "platform/win32/Utf16.h"

#include <windows.h>

#include <utility>

namespace platform
{

using win32::to_wide_path;

std::vector<WalkEntry> walk_folder(const std::string& folder)
{
    std::vector<WalkEntry> entries;
    // There is one WalkEntry per entry, in the order folder_names gives them.
    for (win32::FolderEntry& found : win32::folder_names(folder).or_fail()) {
        WalkEntry entry;
        // The name is moved because found is not used after this loop step.
        entry.name = std::move(found.name);
        entry.is_folder = found.folder;
        // Any reparse point counts as a link here.
        entry.is_link = found.reparse_point;
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::uint64_t file_size(const std::string& path)
{
    // Opening the file follows links, so the size is the target's, not the link's.
    HANDLE file = CreateFileW(to_wide_path(path).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        fail(GetLastError(), path);
    }
    LARGE_INTEGER size{};
    const BOOL ok = GetFileSizeEx(file, &size);
    // The error is read before CloseHandle, which could otherwise replace it with its own result.
    const DWORD err = GetLastError();
    CloseHandle(file);
    if (!ok) {
        fail(err, path);
    }
    // QuadPart is signed, but a file size is never negative, so the cast keeps the value.
    return static_cast<std::uint64_t>(size.QuadPart);
}

} // namespace platform
