#include "platform/Walk.h"

#include "platform/Error.h"
#include "platform/win32/Utf16.h"

#include <windows.h>

namespace platform
{

using win32::entry_name;
using win32::to_wide_path;

std::vector<WalkEntry> walk_folder(const std::string& folder)
{
    std::wstring pattern = to_wide_path(folder);
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') {
        pattern += L'\\';
    }
    pattern += L'*';
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        fail(GetLastError(), folder);
    }
    struct Close {
        HANDLE find;
        ~Close() { FindClose(find); }
    } close{ find };
    std::vector<WalkEntry> entries;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") {
            continue;
        }
        WalkEntry entry;
        entry.name = entry_name(data.cFileName, folder);
        entry.is_folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entry.is_link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        entries.push_back(std::move(entry));
    } while (FindNextFileW(find, &data));
    const DWORD err = GetLastError();
    if (err != ERROR_NO_MORE_FILES) {
        fail(err, folder);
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
    const DWORD err = GetLastError();
    CloseHandle(file);
    if (!ok) {
        fail(err, path);
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

} // namespace platform
