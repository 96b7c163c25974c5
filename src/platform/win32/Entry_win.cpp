#include "platform/Entry.h"

#include "platform/Error.h"
#include "platform/System.h"
#include "platform/WinPath.h"
#include "platform/win32/Utf16.h"

#include <windows.h>

#include <vector>

namespace platform {

using win32::error_message;
using win32::to_utf8;
using win32::to_wide;

namespace {

    bool names_nothing(DWORD err)
    {
        return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND || err == ERROR_INVALID_NAME
            || err == ERROR_BAD_NETPATH || err == ERROR_BAD_NET_NAME || err == ERROR_NOT_READY;
    }

    /// A handle on what the path leads to, links followed; folders need the backup-semantics flag.
    HANDLE open_followed(const std::wstring& path)
    {
        return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    }

} // namespace

Entry examine(const std::string& path)
{
    const std::wstring wide = to_wide(path);
    DWORD attrs = GetFileAttributesW(wide.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) {
        const DWORD err = GetLastError();
        if (names_nothing(err)) {
            return {};
        }
        throw Error(error_message(err) + ": " + path);
    }
    Entry entry;
    const bool link = (attrs & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (link || (attrs & FILE_ATTRIBUTE_DIRECTORY)) {
        HANDLE h = open_followed(wide);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD err = GetLastError();
            if (names_nothing(err)) {
                return {}; // a link that leads nowhere
            }
            throw Error(error_message(err) + ": " + path);
        }
        BY_HANDLE_FILE_INFORMATION info{};
        const BOOL ok = GetFileInformationByHandle(h, &info);
        const DWORD err = GetLastError();
        CloseHandle(h);
        if (!ok) {
            throw Error(error_message(err) + ": " + path);
        }
        attrs = info.dwFileAttributes;
        entry.volume = info.dwVolumeSerialNumber;
        entry.index = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    }
    if (attrs & FILE_ATTRIBUTE_DIRECTORY) {
        entry.kind = EntryKind::Folder;
    } else {
        entry.kind = (attrs & FILE_ATTRIBUTE_DEVICE) ? EntryKind::Other : EntryKind::File;
        entry.volume = entry.index = 0;
    }
    return entry;
}

std::string resolved_path(const std::string& path)
{
    // The system normalises ".." lexically before it looks at the disk, so start from its full path.
    std::string head = full_path(path);
    std::string tail;
    for (;;) {
        HANDLE h = open_followed(to_wide(head));
        if (h != INVALID_HANDLE_VALUE) {
            std::vector<wchar_t> buf(MAX_PATH);
            DWORD n = GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()), FILE_NAME_NORMALIZED);
            if (n >= buf.size()) {
                buf.resize(n + 1);
                n = GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()), FILE_NAME_NORMALIZED);
            }
            const DWORD err = GetLastError();
            CloseHandle(h);
            if (n == 0 || n >= buf.size()) {
                throw Error(error_message(err) + ": " + head);
            }
            std::wstring final_path(buf.data(), n);
            if (final_path.compare(0, 8, L"\\\\?\\UNC\\") == 0) {
                final_path = L"\\\\" + final_path.substr(8);
            } else if (final_path.compare(0, 4, L"\\\\?\\") == 0) {
                final_path = final_path.substr(4);
            }
            const std::string out = to_utf8(final_path);
            return tail.empty() ? winpath::normalize(out) : winpath::normalize(winpath::join(out, tail));
        }
        const DWORD err = GetLastError();
        if (!names_nothing(err)) {
            throw Error(error_message(err) + ": " + head);
        }
        const std::string parent = winpath::folder_of(head);
        if (parent.empty() || parent.size() >= head.size()) {
            // Not even the drive is there: nothing can be reached through this path.
            return winpath::normalize(tail.empty() ? head : winpath::join(head, tail));
        }
        std::string last = head.substr(parent.size());
        while (!last.empty() && (last.front() == '\\' || last.front() == '/')) {
            last.erase(0, 1);
        }
        tail = tail.empty() ? last : last + '\\' + tail;
        head = parent;
    }
}

} // namespace platform
