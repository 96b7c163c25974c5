#include "platform/win32/FolderNames_win.h"

#include "platform/Error.h"
#include "platform/win32/Utf16.h"

#include <windows.h>

#include <utility>

namespace platform::win32
{

std::vector<FolderEntry> FolderNames::or_fail() &&
{
    if (open_error != 0) {
        fail(open_error, folder);
    }
    if (read_error != 0) {
        fail(read_error, folder);
    }
    return std::move(entries);
}

FolderNames folder_names(const std::string& folder, Names which)
{
    FolderNames read;
    read.folder = folder;
    std::wstring pattern = to_wide_path(folder);
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') {
        pattern += L'\\';
    }
    pattern += L'*';
    WIN32_FIND_DATAW data{};
    // The basic information leaves out the 8.3 names, which nobody here reads, and the large fetch asks the file
    // system for many entries at a time.
    HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        read.open_error = GetLastError();
        return read;
    }
    // Closed also when a name that cannot be converted ends the reading.
    struct Close {
        HANDLE find;
        ~Close() { FindClose(find); }
    } close{ find };
    do {
        const wchar_t* n = data.cFileName;
        if (n[0] == L'.' && (n[1] == L'\0' || (n[1] == L'.' && n[2] == L'\0'))) {
            continue;
        }
        FolderEntry entry;
        entry.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (which == Names::Folders && !entry.folder) {
            continue;
        }
        entry.reparse_point = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        // The system fills the tag in only for a reparse point.
        entry.reparse_tag = entry.reparse_point ? data.dwReserved0 : 0;
        entry.name = entry_name(n, folder);
        read.entries.push_back(std::move(entry));
    } while (FindNextFileW(find, &data));
    const DWORD err = GetLastError();
    if (err != ERROR_NO_MORE_FILES) {
        read.read_error = err;
    }
    return read;
}

} // namespace platform::win32
