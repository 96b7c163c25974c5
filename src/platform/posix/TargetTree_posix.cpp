#include "platform/TargetTree.h"

#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/HostPath.h"
#include "platform/WinPath.h"
#include "platform/posix/FileCopy_posix.h"
#include "platform/posix/Mount_posix.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
using posix::Fd;
using posix::folder_flags;

namespace
{

    /// Something that keeps swapping an entry under us ends the attempt after this many rounds.
    constexpr int swap_rounds = 4;

    std::string below(const std::string& host, const std::string& name)
    {
        return !host.empty() && host.back() == '/' ? host + name : host + '/' + name;
    }

    bool same_file(const struct stat& a, const struct stat& b)
    {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    }

    /// Opens the folder `name` in `at` without following a link there: a link is removed and a real folder made
    /// in its place; a missing folder is made when `create`, an error otherwise. A folder where another file
    /// system than `mount` begins is an error: what lies behind a mount point is not the client's to write.
    /// `shown` names it in errors.
    Fd open_folder(int at, const std::string& name, bool create, const std::string& shown, std::uint64_t mount)
    {
        for (int round = 0; round < swap_rounds; ++round) {
            Fd fd(::openat(at, name.c_str(), folder_flags | O_NOFOLLOW));
            if (fd.get() >= 0) {
                const posix::Place place = posix::place_of(fd.get(), "");
                if (!place.exists) {
                    fail(errno, shown);
                }
                if (posix::on_other_mount(place, mount)) {
                    throw Error("Another file system is mounted here", shown);
                }
                return fd;
            }
            const int err = errno;
            if (err == ENOENT) {
                if (!create) {
                    fail(err, shown);
                }
            } else if (err == ENOTDIR || err == ELOOP) {
                struct stat st {
                };
                if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                    if (errno == ENOENT) {
                        continue;
                    }
                    fail(errno, shown);
                }
                if (!S_ISLNK(st.st_mode)) {
                    fail(ENOTDIR, shown);
                }
                if (::unlinkat(at, name.c_str(), 0) != 0 && errno != ENOENT) {
                    fail(errno, shown);
                }
            } else {
                fail(err, shown);
            }
            if (::mkdirat(at, name.c_str(), 0777) != 0 && errno != EEXIST) {
                fail(errno, shown);
            }
        }
        fail(ELOOP, shown);
    }

    /// A copy's target: the open file, the folder that holds it and its name there.
    struct Target {
        Fd file;
        Fd own_folder; ///< held when the copy went into an existing folder at the target's place
        int folder = -1;
        std::uint64_t mount = 0; ///< the tree's own
        std::string name;
        std::string shown;
    };

    /// Creates the target file afresh. O_EXCL never opens what is there: a link, a FIFO or a device at the
    /// target's place is removed rather than written through or waited on, and so is an old file, which may be
    /// read-only or share its bytes with a file outside the tree through a hard link.
    void create_target(Target& t, const struct stat& src, const std::string& source_name)
    {
        bool went_into_folder = false;
        for (int round = 0; round < swap_rounds;) {
            t.file = Fd(::openat(t.folder, t.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
            if (t.file.get() >= 0) {
                return;
            }
            if (errno != EEXIST) {
                fail(errno, t.shown);
            }
            struct stat st {
            };
            if (::fstatat(t.folder, t.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT) {
                    fail(errno, t.shown);
                }
            } else if (S_ISDIR(st.st_mode) && !went_into_folder) {
                t.own_folder = open_folder(t.folder, t.name, false, t.shown, t.mount);
                t.folder = t.own_folder.get();
                t.shown = below(t.shown, source_name);
                t.name = source_name;
                went_into_folder = true;
                continue;
            } else if (S_ISDIR(st.st_mode)) {
                fail(EISDIR, t.shown);
            } else if (same_file(st, src)) {
                throw Error("the source and the target are the same file", t.shown);
            } else if (::unlinkat(t.folder, t.name.c_str(), 0) != 0 && errno != ENOENT) {
                fail(errno, t.shown);
            }
            ++round;
        }
        fail(EEXIST, t.shown);
    }

    /// Removes what a failed copy left, but only while the name still holds the file that this copy made.
    void remove_partial(const Target& t, const struct stat& mine)
    {
        struct stat there {
        };
        if (::fstatat(t.folder, t.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && same_file(mine, there)) {
            ::unlinkat(t.folder, t.name.c_str(), 0);
        }
    }

    void remove_partial(const Target& t, int file)
    {
        struct stat mine {
        };
        if (::fstat(file, &mine) == 0) {
            remove_partial(t, mine);
        }
    }

} // namespace

struct TargetTree::Handles {
    std::string root_host;
    Fd root;
    std::uint64_t mount = 0; ///< the root's
    /// The folder last walked to, by its names below the root.
    std::vector<std::string> folder_names;
    Fd folder;

    int open_root(const std::string& root_text, bool create, const std::string& shown)
    {
        if (root.get() >= 0) {
            return root.get();
        }
        // A drive or file-system root cannot be a link: it is opened as it is.
        if (root_text.back() == '\\') {
            root = Fd(::open(root_host.c_str(), folder_flags));
            if (root.get() < 0) {
                fail(errno, shown.empty() ? root_host : shown);
            }
            mount = posix::place_of(root.get(), "").mount;
            return root.get();
        }
        const std::string parent_text = winpath::folder_of(root_text);
        const std::string parent_host = host_path(parent_text);
        Fd parent(::open(parent_host.c_str(), folder_flags));
        if (parent.get() < 0 && errno == ENOENT && create) {
            platform::create_folders(parent_text);
            parent = Fd(::open(parent_host.c_str(), folder_flags));
        }
        if (parent.get() < 0) {
            fail(errno, shown.empty() ? parent_host : shown);
        }
        const posix::Place above = posix::place_of(parent.get(), "");
        if (!above.exists) {
            fail(errno, parent_host);
        }
        root = open_folder(parent.get(), winpath::base_name(root_host, "/"), create, shown.empty() ? root_host : shown,
                           above.mount);
        mount = above.mount;
        return root.get();
    }

    /// The folder that the first `depth` names lead to from the root, opened name by name. Errors name the
    /// folder where the walk stopped, or `shown` when one is given.
    int open_below(const std::string& root_text, const std::vector<std::string>& names, std::size_t depth, bool create,
                   const std::string& shown = {})
    {
        const int top = open_root(root_text, create, shown);
        if (depth == 0) {
            return top;
        }
        if (folder.get() >= 0 && folder_names.size() == depth
            && std::equal(folder_names.begin(), folder_names.end(), names.begin())) {
            return folder.get();
        }
        Fd walked;
        int at = top;
        std::string reached = root_host;
        for (std::size_t i = 0; i < depth; ++i) {
            reached = below(reached, names[i]);
            walked = open_folder(at, names[i], create, shown.empty() ? reached : shown, mount);
            at = walked.get();
        }
        folder = std::move(walked);
        folder_names.assign(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(depth));
        return folder.get();
    }
};

TargetTree::TargetTree(std::string root)
    : m_root(absolute(root))
    , m_handles(std::make_unique<Handles>())
{
    m_handles->root_host = host_path(m_root);
    posix::survive_file_size_limit();
}

TargetTree::~TargetTree() = default;

void TargetTree::create_folders(const std::string& folder)
{
    const Place place = place_below(m_root, folder, false);
    m_handles->open_below(m_root, place.names, place.names.size(), true);
}

void TargetTree::copy_file(const std::string& from, const std::string& to)
{
    const Place place = place_below(m_root, to, false);
    const std::string source_host = host_path(from);
    // The source first: a FIFO or a missing source must leave nothing at the target.
    struct stat src {
    };
    const Fd in = posix::open_source(source_host, src);

    const bool into_folder = place.names_folder || place.names.empty();
    const std::size_t depth = into_folder ? place.names.size() : place.names.size() - 1;
    const std::string source_name = winpath::base_name(source_host, "/");
    Target t;
    t.name = into_folder ? source_name : place.names.back();
    t.shown = m_handles->root_host;
    for (std::size_t i = 0; i < depth; ++i) {
        t.shown = below(t.shown, place.names[i]);
    }
    t.shown = below(t.shown, t.name);
    t.folder = m_handles->open_below(m_root, place.names, depth, false, t.shown);
    t.mount = m_handles->mount;

    create_target(t, src, source_name);
    struct stat dst {
    };
    try {
        if (::fstat(t.file.get(), &dst) != 0) {
            fail(errno, t.shown);
        }
        posix::copy_bytes(in.get(), t.file.get(), src.st_size, t.shown);
        posix::copy_times_and_mode(t.file.get(), src, dst, t.shown);
    } catch (...) {
        remove_partial(t, t.file.get());
        throw;
    }
    // A late write error (a full disk on some file systems) only shows up on close.
    if (::close(t.file.release()) != 0) {
        const int err = errno;
        remove_partial(t, dst);
        fail(err, t.shown);
    }
}

} // namespace platform
