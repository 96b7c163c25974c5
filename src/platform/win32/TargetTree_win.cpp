#include "platform/TargetTree.h"

#include "platform/Entry.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/WinPath.h"
#include "platform/win32/FileCopy_win.h"
#include "platform/win32/Utf16.h"

#include <windows.h>

#include <algorithm>

namespace platform
{

using win32::to_wide_path;

namespace
{

    /// Something that keeps swapping an entry under us ends the attempt after this many rounds.
    constexpr int swap_rounds = 4;

    /// Symbolic links and junctions lead elsewhere; other reparse points (deduplicated or cloud files) are the
    /// thing itself and stay. A point whose kind cannot be read is refused: removing it could remove what it
    /// leads to (Wine shows a host's folder link so, and deletes the folder behind it), and writing would go
    /// through it.
    bool is_link(DWORD attrs, const std::wstring& path, const std::string& shown)
    {
        if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_REPARSE_POINT)) {
            return false;
        }
        WIN32_FIND_DATAW data{};
        HANDLE find = FindFirstFileW(path.c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) {
            fail(GetLastError(), shown);
        }
        FindClose(find);
        if (data.dwReserved0 == 0) {
            throw Error("A reparse point of an unknown kind", shown);
        }
        return IsReparseTagNameSurrogate(data.dwReserved0);
    }

    /// Removes the link itself: a folder link or junction with RemoveDirectoryW, a file link with DeleteFileW.
    void remove_link(const std::wstring& path, DWORD attrs, const std::string& shown)
    {
        const BOOL removed
            = (attrs & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
        if (!removed && GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND) {
            fail(GetLastError(), shown);
        }
    }

    /// Makes sure `path` is a real folder: a link there is replaced by one; a missing one is made when `create`,
    /// an error otherwise. `shown` names it in errors.
    void real_folder(const std::string& path, bool create, const std::string& shown)
    {
        const std::wstring wide = to_wide_path(path);
        for (int round = 0; round < swap_rounds; ++round) {
            const DWORD attrs = GetFileAttributesW(wide.c_str());
            if (attrs == INVALID_FILE_ATTRIBUTES) {
                const DWORD err = GetLastError();
                if (!create || (err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND)) {
                    fail(err, shown);
                }
            } else if (is_link(attrs, wide, shown)) {
                remove_link(wide, attrs, shown);
            } else if (attrs & FILE_ATTRIBUTE_DIRECTORY) {
                return;
            } else {
                fail(ERROR_DIRECTORY, shown);
            }
            if (!CreateDirectoryW(wide.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
                fail(GetLastError(), shown);
            }
        }
        fail(ERROR_CANT_ACCESS_FILE, shown);
    }

} // namespace

/// Windows keeps no handle open (see TargetTree.h): what it keeps is which folders it has checked.
struct TargetTree::Handles {
    bool root_checked = false;
    /// The folder last checked, by its names below the root.
    std::vector<std::string> folder_names;
    bool folder_checked = false;

    /// The folder that the first `depth` names lead to from the root, checked name by name. Errors name the
    /// folder where the check stopped, or `shown` when one is given.
    std::string check_below(const std::string& root, const std::vector<std::string>& names, std::size_t depth,
                            bool create, const std::string& shown = {})
    {
        std::string folder = root;
        const bool cached = folder_checked && folder_names.size() == depth
            && std::equal(folder_names.begin(), folder_names.end(), names.begin());
        if (!root_checked) {
            // A drive root cannot be a link; above the root, links are followed.
            if (root.back() != '\\') {
                const std::string parent = winpath::folder_of(root);
                // Made only where nothing is there; what keeps it from being looked at is the error to report.
                if (create && examine(parent).kind == PathKind::None) {
                    platform::create_folders(parent);
                }
                real_folder(root, create, shown.empty() ? root : shown);
            }
            root_checked = true;
        }
        for (std::size_t i = 0; i < depth; ++i) {
            folder = winpath::join(folder, names[i]);
            if (!cached) {
                real_folder(folder, create, shown.empty() ? folder : shown);
            }
        }
        folder_names.assign(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(depth));
        folder_checked = true;
        return folder;
    }
};

TargetTree::TargetTree(std::string root)
    : m_root(absolute(root))
    , m_handles(std::make_unique<Handles>())
{
}

TargetTree::~TargetTree() = default;

void TargetTree::create_folders(const std::string& folder)
{
    const Place place = place_below(m_root, folder, true);
    m_handles->check_below(m_root, place.names, place.names.size(), true);
}

void TargetTree::copy_file(const std::string& from, const std::string& to)
{
    const Place place = place_below(m_root, to, true);
    const bool into_folder = place.names_folder || place.names.empty();
    const std::size_t depth = into_folder ? place.names.size() : place.names.size() - 1;
    std::string target = m_root;
    for (std::size_t i = 0; i < depth; ++i) {
        target = winpath::join(target, place.names[i]);
    }
    target = winpath::join(target, into_folder ? winpath::base_name(from) : place.names.back());
    m_handles->check_below(m_root, place.names, depth, false, target);

    // CopyFileW would write through a link at the target; it goes first. A real folder there takes the copy
    // under the source's name, and a link at that place goes too.
    bool was_there = false;
    for (int step = 0; step < 2; ++step) {
        const std::wstring wide = to_wide_path(target);
        const DWORD attrs = GetFileAttributesW(wide.c_str());
        was_there = attrs != INVALID_FILE_ATTRIBUTES;
        if (is_link(attrs, wide, target)) {
            remove_link(wide, attrs, target);
            was_there = false;
            break;
        }
        if (!was_there || !(attrs & FILE_ATTRIBUTE_DIRECTORY) || step == 1) {
            break;
        }
        target = winpath::join(target, winpath::base_name(from));
    }
    try {
        win32::copy_with_attributes(from, target);
    } catch (const Error&) {
        // Windows' CopyFileW removes what it wrote when it fails, Wine's does not. What was there before is
        // left to CopyFileW: it may be the source itself.
        if (!was_there) {
            DeleteFileW(to_wide_path(target).c_str());
        }
        throw;
    }
}

} // namespace platform
