#include "platform/Entry.h"

#include "platform/Error.h"
#include "platform/HostPath.h"
#include "platform/System.h"
#include "platform/WinPath.h"
#include "platform/posix/FileCopy_posix.h"
#include "platform/posix/FolderNames_posix.h"
#include "platform/posix/Mount_posix.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
using posix::Fd;
using posix::folder_flags;

namespace
{

    /// As many links as Linux follows in one path before it answers ELOOP.
    constexpr int max_links = 40;

    FolderId id_of(const struct stat& st)
    {
        return { static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino) };
    }

    /// The path's parts, "/" and "//" runs taken as one separator.
    std::deque<std::string> parts_of(const std::string& host)
    {
        std::deque<std::string> parts;
        std::size_t i = 0;
        while (i < host.size()) {
            const auto end = std::min(host.find('/', i), host.size());
            if (end > i) {
                parts.push_back(host.substr(i, end - i));
            }
            i = end + 1;
        }
        return parts;
    }

    /// One folder of the survey: open, with the names of its subfolders still to go.
    struct Level {
        Fd fd;
        std::string path; ///< Windows form, for the mount point's name
        std::vector<std::string> folders;
        std::size_t next = 0;
    };

    /// Opens a folder of the tree to read its names, not through a link at its own name.
    int open_to_read(int at, const char* name)
    {
        return ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }

    /// The names of the subfolders of an open folder (links and files need no further look).
    std::vector<std::string> subfolders(int fd, const std::string& shown)
    {
        return posix::folder_names(fd, posix::Names::MaybeFolders).or_fail(shown);
    }

} // namespace

Entry examine(const std::string& path)
{
    const std::string host = host_path(path);
    struct stat st {
    };
    Entry entry;
    // The link itself first: most entries are none, and then one look is enough.
    int result = ::lstat(host.c_str(), &st);
    if (result == 0 && S_ISLNK(st.st_mode)) {
        entry.link = true;
        result = ::stat(host.c_str(), &st);
    }
    if (result != 0) {
        const int err = errno;
        if (err == ENOENT) {
            return entry; // nothing there, or a link that leads nowhere
        }
        fail(err, host);
    }
    if (S_ISREG(st.st_mode)) {
        entry.kind = PathKind::File;
    } else if (S_ISDIR(st.st_mode)) {
        entry.kind = PathKind::Folder;
        std::tie(entry.volume, entry.index) = id_of(st);
    } else {
        entry.kind = PathKind::Other;
    }
    return entry;
}

std::string resolved_path(const std::string& path)
{
    // Cut whole components off the end until the rest exists; the system resolves that part.
    std::string head = host_path(path);
    std::string tail;
    for (;;) {
        std::unique_ptr<char, decltype(&std::free)> real(::realpath(head.empty() ? "." : head.c_str(), nullptr),
                                                         &std::free);
        if (real) {
            std::string out = winpath::to_backslashes(real.get());
            return tail.empty() ? out : winpath::normalize(winpath::join(out, tail));
        }
        const int err = errno;
        if (err != ENOENT && err != ENOTDIR) {
            fail(err, head);
        }
        while (head.size() > 1 && head.back() == '/') {
            head.pop_back();
        }
        const auto slash = head.rfind('/');
        if (slash == std::string::npos) {
            tail = tail.empty() ? head : head + '\\' + tail;
            head.clear();
            continue;
        }
        if (slash == 0 && head.size() == 1) {
            fail(err, host_path(path));
        }
        const std::string last = head.substr(slash + 1);
        tail = tail.empty() ? last : last + '\\' + tail;
        head.erase(slash == 0 ? 1 : slash);
    }
}

TreeSurvey survey_tree(const std::string& folder)
{
    TreeSurvey survey;
    std::string host = host_path(folder);
    // As for the removal, "X\" is the folder X, and a link there is not followed.
    while (host.size() > 1 && host.back() == '/') {
        host.pop_back();
    }
    // As the removal does: the top's own name is not followed, the way to it is.
    const Fd top(::open(host.c_str(), folder_flags | O_NOFOLLOW));
    if (top.get() < 0) {
        const int err = errno;
        if (err == ENOENT || err == ELOOP || err == ENOTDIR) {
            return survey; // nothing there, or a link or a file, which goes by itself
        }
        fail(err, host);
    }
    const posix::Place here = posix::place_of(top.get(), "");
    if (!here.exists) {
        fail(errno, host);
    }
    const posix::Place above = posix::place_of(top.get(), "..");
    if (here.mount_root || (above.exists && above.mount != here.mount)) {
        survey.mount_point = folder;
        return survey;
    }
    survey.folders.emplace_back(here.device, here.inode);
    Fd readable(open_to_read(top.get(), "."));
    if (readable.get() < 0) {
        if (errno == EACCES) {
            return survey;
        }
        fail(errno, host);
    }
    std::vector<std::string> top_names = subfolders(readable.get(), host);
    std::vector<Level> open;
    open.push_back({ std::move(readable), folder, std::move(top_names) });
    while (!open.empty()) {
        Level& level = open.back();
        if (level.next == level.folders.size()) {
            open.pop_back();
            continue;
        }
        const std::string& name = level.folders[level.next++];
        const std::string path = winpath::join(level.path, name);
        const posix::Place place = posix::place_of(level.fd.get(), name.c_str());
        if (!place.exists) {
            if (errno == ENOENT) {
                continue;
            }
            fail(errno, host_path(path));
        }
        if (!place.folder) {
            continue;
        }
        if (posix::on_other_mount(place, here.mount)) {
            survey.mount_point = path;
            return survey;
        }
        survey.folders.emplace_back(place.device, place.inode);
        Fd fd(open_to_read(level.fd.get(), name.c_str()));
        if (fd.get() < 0) {
            // A folder its user may not read: the removal cannot empty it either, so nothing below it goes.
            if (errno == EACCES) {
                continue;
            }
            fail(errno, host_path(path));
        }
        std::vector<std::string> names = subfolders(fd.get(), host_path(path));
        open.push_back({ std::move(fd), path, std::move(names) });
    }
    return survey;
}

std::vector<FolderId> folders_on_the_way(const std::string& path, Way way_from)
{
    const std::string host = host_path(path);
    std::deque<std::string> rest = parts_of(host);
    const bool absolute = !host.empty() && host.front() == '/';
    std::string start = absolute ? "/" : ".";
    if (way_from == Way::LastName && rest.size() > 1) {
        // The system goes to the folder in one call; only the last name is followed step by step.
        const auto slash = host.find_last_of('/', host.find_last_not_of('/'));
        start = host.substr(0, slash == 0 ? 1 : slash);
        rest.erase(rest.begin(), rest.end() - 1);
    }
    Fd at(::open(start.c_str(), folder_flags));
    if (at.get() < 0) {
        if (errno == ENOENT) {
            return {};
        }
        fail(errno, start);
    }
    std::vector<FolderId> way;
    int links = 0;
    while (!rest.empty()) {
        const std::string name = std::move(rest.front());
        rest.pop_front();
        if (name == ".") {
            continue;
        }
        struct stat st {
        };
        if (::fstat(at.get(), &st) != 0) {
            fail(errno, host);
        }
        if (std::find(way.begin(), way.end(), id_of(st)) == way.end()) {
            way.push_back(id_of(st));
        }
        if (::fstatat(at.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) {
                return way;
            }
            fail(errno, host);
        }
        if (S_ISLNK(st.st_mode)) {
            if (++links > max_links) {
                fail(ELOOP, host);
            }
            std::string text(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
            const ssize_t n = ::readlinkat(at.get(), name.c_str(), text.data(), text.size());
            if (n < 0) {
                fail(errno, host);
            }
            text.resize(static_cast<std::size_t>(n));
            std::deque<std::string> more = parts_of(text);
            rest.insert(rest.begin(), more.begin(), more.end());
            if (!text.empty() && text.front() == '/') {
                at = Fd(::open("/", folder_flags));
            }
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            return way; // a file: the end of the way, whatever the text says after it
        }
        Fd next(::openat(at.get(), name.c_str(), folder_flags | O_NOFOLLOW));
        if (next.get() < 0) {
            fail(errno, host);
        }
        at = std::move(next);
    }
    return way;
}

} // namespace platform
