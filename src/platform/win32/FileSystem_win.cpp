#include "platform/FileSystem.h"

#include "platform/Error.h"
#include "platform/Utf8.h"
#include "platform/WinPath.h"
#include "platform/win32/FolderNames_win.h"
#include "platform/win32/Utf16.h"

#include <windows.h>

#include <utility>

namespace platform
{

using win32::error_message;
using win32::to_utf8;
using win32::to_wide_path;

namespace
{

    /// The attributes of what a link points at: GetFileAttributesW describes the link itself.
    DWORD followed_attributes(const std::wstring& path)
    {
        const DWORD attrs = GetFileAttributesW(path.c_str());
        if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_REPARSE_POINT)) {
            return attrs;
        }
        HANDLE h
            = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            return INVALID_FILE_ATTRIBUTES;
        }
        BY_HANDLE_FILE_INFORMATION info{};
        const BOOL ok = GetFileInformationByHandle(h, &info);
        CloseHandle(h);
        return ok ? info.dwFileAttributes : INVALID_FILE_ATTRIBUTES;
    }

    void make_folders(const std::string& path)
    {
        const std::wstring wide = to_wide_path(path);
        if (CreateDirectoryW(wide.c_str(), nullptr)) {
            return;
        }
        const DWORD err = GetLastError();
        if (err == ERROR_ALREADY_EXISTS || err == ERROR_ACCESS_DENIED) {
            // Drive roots answer "access denied" rather than "already exists".
            const DWORD attrs = followed_attributes(wide);
            if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)) {
                return;
            }
            fail(err == ERROR_ALREADY_EXISTS ? ERROR_DIRECTORY : err, path);
        }
        const std::string parent = winpath::folder_of(path);
        if (err != ERROR_PATH_NOT_FOUND || parent.empty() || parent.size() >= path.size()) {
            fail(err, path);
        }
        make_folders(parent);
        if (!CreateDirectoryW(wide.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            fail(GetLastError(), path);
        }
    }

} // namespace

PathKind kind_or_none(const std::string& path)
{
    try {
        const DWORD attrs = followed_attributes(to_wide_path(path));
        if (attrs == INVALID_FILE_ATTRIBUTES) {
            return PathKind::None;
        }
        if (attrs & FILE_ATTRIBUTE_DIRECTORY) {
            return PathKind::Folder;
        }
        return (attrs & FILE_ATTRIBUTE_DEVICE) ? PathKind::Other : PathKind::File;
    } catch (const Error&) {
        return PathKind::None; // text that is no valid UTF-8 names nothing
    }
}

std::vector<std::string> list_folder(const std::string& folder)
{
    win32::FolderNames read = win32::folder_names(folder);
    if (read.open_error == ERROR_FILE_NOT_FOUND) {
        return {}; // an empty drive root has not even "." and ".."
    }
    std::vector<std::string> names;
    for (win32::FolderEntry& entry : std::move(read).or_fail()) {
        names.push_back(std::move(entry.name));
    }
    return names;
}

void create_folders(const std::string& folder)
{
    if (folder.empty()) {
        fail(ERROR_PATH_NOT_FOUND, folder);
    }
    make_folders(folder);
}

std::string current_folder()
{
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    std::wstring buf(size, L'\0');
    const DWORD n = GetCurrentDirectoryW(size, buf.data());
    if (n == 0 || n >= size) {
        throw Error(error_message(GetLastError()));
    }
    buf.resize(n);
    return to_utf8(buf);
}

namespace
{

    /// Closes a handle when it goes.
    struct Handle {
        HANDLE h;
        ~Handle()
        {
            if (h != INVALID_HANDLE_VALUE) {
                CloseHandle(h);
            }
        }
    };

    /// Whether this process may hand the system paths longer than MAX_PATH: the system allows it and the
    /// program says it can (RtlAreLongPathsEnabled, Windows 10 1607 and later; older systems never do).
    bool long_paths_enabled()
    {
        using Query = BOOLEAN(WINAPI*)();
        const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        const FARPROC found = ntdll == nullptr ? nullptr : GetProcAddress(ntdll, "RtlAreLongPathsEnabled");
        // Through the generic function type, which any function pointer may be cast to and back from.
        const auto query = reinterpret_cast<Query>(reinterpret_cast<void (*)()>(found));
        return query != nullptr && query() != FALSE;
    }

} // namespace

std::string read_small_file(const std::string& path, std::size_t limit)
{
    const std::wstring wide = to_wide_path(path);
    // Looked at before it is opened: a device or a pipe is never opened at all.
    const DWORD attrs = followed_attributes(wide);
    if (attrs == INVALID_FILE_ATTRIBUTES) {
        fail(GetLastError() == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : GetLastError(), path);
    }
    if (attrs & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) {
        fail_not_regular(path);
    }
    const Handle in{ CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr) };
    if (in.h == INVALID_HANDLE_VALUE) {
        fail(GetLastError(), path);
    }
    // Something else may have been put in its place since.
    if (GetFileType(in.h) != FILE_TYPE_DISK) {
        fail_not_regular(path);
    }
    std::string bytes;
    char buf[1 << 14];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(in.h, buf, sizeof buf, &n, nullptr)) {
            fail(GetLastError(), path);
        }
        if (n == 0) {
            return bytes;
        }
        if (bytes.size() + n > limit) {
            throw Error("Longer than " + std::to_string(limit) + " bytes", path);
        }
        bytes.append(buf, n);
    }
}

PathLimits path_limits()
{
    // MAX_PATH counts the closing NUL; CreateDirectoryW leaves room for an 8.3 name (12 characters) below a
    // folder. Where long paths are on, the limit is that of the \\?\ form.
    if (long_paths_enabled()) {
        return { 32766, 32766, 255 };
    }
    return { MAX_PATH - 1, MAX_PATH - 13, 255 };
}

std::size_t path_units(const std::string& path)
{
    // Every UTF-8 sequence is one UTF-16 unit, but a four-byte one (beyond the BMP) is two.
    std::size_t units = 0;
    for (const char c : path) {
        if (!continues_utf8(c)) {
            units += static_cast<unsigned char>(c) >= 0xF0 ? 2 : 1;
        }
    }
    return units;
}

} // namespace platform
