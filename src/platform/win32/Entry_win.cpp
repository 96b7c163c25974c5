#include "platform/Entry.h"

#include "platform/Error.h"
#include "platform/System.h"
#include "platform/WinPath.h"
#include "platform/win32/FolderNames_win.h"
#include "platform/win32/Utf16.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace platform
{

using win32::error_message;
using win32::to_utf8;
using win32::to_wide_path;

namespace
{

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

    /// The final path of an open object in Windows form, without the "\\?\" prefix; empty when it cannot be
    /// had (GetLastError tells why).
    std::string final_path(HANDLE h)
    {
        std::vector<wchar_t> buf(MAX_PATH);
        DWORD n = GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()), FILE_NAME_NORMALIZED);
        if (n >= buf.size()) {
            buf.resize(n + 1);
            n = GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()), FILE_NAME_NORMALIZED);
        }
        if (n == 0 || n >= buf.size()) {
            return {};
        }
        std::wstring out(buf.data(), n);
        if (out.compare(0, 8, L"\\\\?\\UNC\\") == 0) {
            out = L"\\\\" + out.substr(8);
        } else if (out.compare(0, 4, L"\\\\?\\") == 0) {
            out = out.substr(4);
        }
        return to_utf8(out);
    }

    /// The identity of the folder the path leads to; nothing when it leads to no folder.
    std::optional<FolderId> folder_id(const std::string& path)
    {
        HANDLE h = open_followed(to_wide_path(path));
        if (h == INVALID_HANDLE_VALUE) {
            return std::nullopt;
        }
        BY_HANDLE_FILE_INFORMATION info{};
        const BOOL ok = GetFileInformationByHandle(h, &info);
        CloseHandle(h);
        if (!ok || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            return std::nullopt;
        }
        return FolderId{ info.dwVolumeSerialNumber, (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow };
    }

    /// A folder where a volume is mounted (a mount point of a volume, not a junction to a folder).
    bool is_volume_mount_point(const std::string& folder)
    {
        std::wstring wide = to_wide_path(folder);
        if (wide.empty() || (wide.back() != L'\\' && wide.back() != L'/')) {
            wide += L'\\';
        }
        wchar_t volume[64];
        return GetVolumeNameForVolumeMountPointW(wide.c_str(), volume, 64) != FALSE;
    }

    /// The subfolders of a folder, links among them; none where the user may not read the folder, since the
    /// removal cannot empty it either.
    std::vector<win32::FolderEntry> subfolders(const std::string& folder)
    {
        win32::FolderNames read = win32::folder_names(folder, win32::Names::Folders);
        if (read.open_error == ERROR_FILE_NOT_FOUND || read.open_error == ERROR_ACCESS_DENIED) {
            return {};
        }
        return std::move(read).or_fail();
    }

} // namespace

Entry examine(const std::string& path)
{
    const std::wstring wide = to_wide_path(path);
    DWORD attrs = GetFileAttributesW(wide.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) {
        const DWORD err = GetLastError();
        if (names_nothing(err)) {
            return {};
        }
        fail(err, path);
    }
    Entry entry;
    const bool link = (attrs & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    entry.link = link;
    if (link || (attrs & FILE_ATTRIBUTE_DIRECTORY)) {
        HANDLE h = open_followed(wide);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD err = GetLastError();
            if (names_nothing(err)) {
                return entry; // a link that leads nowhere
            }
            fail(err, path);
        }
        BY_HANDLE_FILE_INFORMATION info{};
        const BOOL ok = GetFileInformationByHandle(h, &info);
        const DWORD err = GetLastError();
        CloseHandle(h);
        if (!ok) {
            fail(err, path);
        }
        attrs = info.dwFileAttributes;
        entry.volume = info.dwVolumeSerialNumber;
        entry.index = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    }
    if (attrs & FILE_ATTRIBUTE_DIRECTORY) {
        entry.kind = PathKind::Folder;
    } else {
        entry.kind = (attrs & FILE_ATTRIBUTE_DEVICE) ? PathKind::Other : PathKind::File;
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
        HANDLE h = open_followed(to_wide_path(head));
        if (h != INVALID_HANDLE_VALUE) {
            const std::string out = final_path(h);
            const DWORD err = GetLastError();
            CloseHandle(h);
            if (out.empty()) {
                fail(err, head);
            }
            return tail.empty() ? winpath::normalize(out) : winpath::normalize(winpath::join(out, tail));
        }
        const DWORD err = GetLastError();
        if (!names_nothing(err)) {
            fail(err, head);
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

TreeSurvey survey_tree(const std::string& folder)
{
    TreeSurvey survey;
    const DWORD attrs = GetFileAttributesW(to_wide_path(folder).c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_DIRECTORY)) {
        return survey;
    }
    // rd removes a link, a junction or a mount point without entering it; a mounted volume is named, so that
    // the install does not take it off its folder unasked.
    if (attrs & FILE_ATTRIBUTE_REPARSE_POINT) {
        if (is_volume_mount_point(folder)) {
            survey.mount_point = folder;
        }
        return survey;
    }
    std::vector<std::string> open{ folder };
    while (!open.empty()) {
        const std::string here = std::move(open.back());
        open.pop_back();
        if (const auto id = folder_id(here)) {
            survey.folders.push_back(*id);
        }
        for (const win32::FolderEntry& entry : subfolders(here)) {
            const std::string path = winpath::join(here, entry.name);
            if (entry.reparse_point) {
                if (entry.reparse_tag == IO_REPARSE_TAG_MOUNT_POINT && is_volume_mount_point(path)) {
                    survey.mount_point = path;
                    return survey;
                }
                continue;
            }
            open.push_back(path);
        }
    }
    return survey;
}

std::vector<FolderId> folders_on_the_way(const std::string& path, Way way_from)
{
    std::vector<FolderId> way;
    const auto add = [&way](const std::string& folder) {
        const auto id = folder_id(folder);
        if (id && std::find(way.begin(), way.end(), *id) == way.end()) {
            way.push_back(*id);
        }
    };
    // The system resolves a link's whole chain in one go; its final path stands for the rest of the way.
    std::string text = winpath::normalize(full_path(path));
    // Where the walk of the text starts: the root, or for the last name alone the folder that holds it.
    std::string reached;
    std::string rest;
    if (way_from == Way::LastName && winpath::folder_of(text) != text) {
        reached = winpath::folder_of(text);
        rest = text.substr(std::min(text.size(), reached.size() + (reached.back() == '\\' ? 0 : 1)));
    } else {
        const auto [drive, after] = winpath::split_drive(text);
        reached = drive + "\\";
        rest = after;
    }
    for (int links = 0; links <= 63; ++links) {
        std::size_t i = 0;
        bool followed = false;
        while (i < rest.size() && !followed) {
            const auto end = std::min(rest.find('\\', i), rest.size());
            if (end == i) {
                ++i;
                continue;
            }
            add(reached);
            const std::string next = winpath::join(reached, rest.substr(i, end - i));
            i = end + 1;
            const DWORD attrs = GetFileAttributesW(to_wide_path(next).c_str());
            if (attrs == INVALID_FILE_ATTRIBUTES) {
                return way;
            }
            if (attrs & FILE_ATTRIBUTE_REPARSE_POINT) {
                HANDLE h = open_followed(to_wide_path(next));
                if (h == INVALID_HANDLE_VALUE) {
                    return way;
                }
                const std::string final = final_path(h);
                CloseHandle(h);
                if (final.empty()) {
                    return way;
                }
                text = winpath::normalize(i < rest.size() ? winpath::join(final, rest.substr(i)) : final);
                const auto [drive, after] = winpath::split_drive(text);
                reached = drive + "\\";
                rest = after;
                followed = true;
            } else if (!(attrs & FILE_ATTRIBUTE_DIRECTORY)) {
                return way;
            } else {
                reached = next;
            }
        }
        if (!followed) {
            return way;
        }
    }
    fail(ERROR_CANT_RESOLVE_FILENAME, path);
}

} // namespace platform
