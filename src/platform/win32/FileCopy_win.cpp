#include "platform/win32/FileCopy_win.h"

#include "platform/Error.h"
#include "platform/win32/Utf16.h"

#include <windows.h>

namespace platform::win32
{

void copy_with_attributes(const std::string& from, const std::string& to)
{
    const std::wstring source = to_wide_path(from);
    const std::wstring target = to_wide_path(to);

    WIN32_FILE_ATTRIBUTE_DATA src{};
    if (!GetFileAttributesExW(source.c_str(), GetFileExInfoStandard, &src)) {
        fail(GetLastError(), from);
    }
    if (src.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        fail(ERROR_ACCESS_DENIED, from);
    }

    // The common case costs one call; a read-only file at the target is sorted out only when CopyFileW refuses.
    for (int attempt = 0;; ++attempt) {
        if (CopyFileW(source.c_str(), target.c_str(), FALSE)) {
            break;
        }
        const DWORD err = GetLastError();
        const DWORD attrs = attempt < 2 ? GetFileAttributesW(target.c_str()) : INVALID_FILE_ATTRIBUTES;
        if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_DIRECTORY)
            || !(attrs & FILE_ATTRIBUTE_READONLY)) {
            fail(err, to);
        }
        // A re-install must be able to replace what the previous one left read-only.
        if (!SetFileAttributesW(target.c_str(), attrs & ~DWORD(FILE_ATTRIBUTE_READONLY))) {
            fail(GetLastError(), to);
        }
    }

    // CopyFileW keeps the modification time but not always the access time, and a copy that
    // replaced a file may keep that file's attributes; one call on the handle settles both.
    HANDLE h
        = CreateFileW(target.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        fail(GetLastError(), to);
    }
    const DWORD keep = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE
        | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    FILE_BASIC_INFO basic{};
    basic.LastAccessTime.LowPart = src.ftLastAccessTime.dwLowDateTime;
    basic.LastAccessTime.HighPart = static_cast<LONG>(src.ftLastAccessTime.dwHighDateTime);
    basic.LastWriteTime.LowPart = src.ftLastWriteTime.dwLowDateTime;
    basic.LastWriteTime.HighPart = static_cast<LONG>(src.ftLastWriteTime.dwHighDateTime);
    basic.FileAttributes = (src.dwFileAttributes & keep) ? (src.dwFileAttributes & keep) : FILE_ATTRIBUTE_NORMAL;
    const BOOL done = SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic);
    const DWORD err = GetLastError();
    CloseHandle(h);
    if (!done) {
        fail(err, to);
    }
}

} // namespace platform::win32
