#include "platform/Registry.h"

#include "platform/Error.h"
#include "platform/System.h"
#include "platform/Utf8.h"
#include "platform/posix/FolderNames_posix.h"
#include "platform/posix/LockFile_posix.h"
#include "platform/posix/PrivateFolders_posix.h"
#include "platform/posix/RegText.h"
#include "platform/posix/Registry_posix.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

namespace
{

    using regtext::Entry;
    using regtext::Hive;

    const char* const kRoot = "HKEY_CURRENT_USER";
    // A writer's temporary file is the hive's name, this mark and mkstemp's six characters.
    const std::string kTempMark = ".tmp-";
    const std::size_t kLinkHops = 40;
    std::atomic<std::chrono::milliseconds::rep> g_lock_wait{ posix::kHiveLockWait.count() };

    [[noreturn]] void throw_errno(int code)
    {
        throw Error(error_text(code));
    }

    std::string hive_path()
    {
        const std::string file = registry_file();
        if (file.empty()) {
            throw Error("no folder for the registry file: neither XDG_CONFIG_HOME nor HOME is set");
        }
        return file;
    }

    std::string folder_of(const std::string& file)
    {
        const std::size_t slash = file.find_last_of('/');
        if (slash == std::string::npos) {
            return ".";
        }
        return slash == 0 ? std::string("/") : file.substr(0, slash);
    }

    std::string name_of(const std::string& file)
    {
        return file.substr(file.find_last_of('/') + 1);
    }

    /// The file's bytes; none when it does not exist yet (an empty hive).
    std::string read_bytes(const std::string& file)
    {
        // Not blocking: a FIFO put in the hive's place must give an error, not a hang.
        const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT) {
                return {};
            }
            fail(errno, file);
        }
        if (struct stat st{}; fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            close(fd);
            if (S_ISDIR(st.st_mode)) {
                fail(EISDIR, file);
            }
            fail_not_regular(file);
        }
        std::string bytes;
        char buf[65536];
        for (;;) {
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                const int err = errno;
                close(fd);
                fail(err, file);
            }
            if (n == 0) {
                break;
            }
            bytes.append(buf, static_cast<std::size_t>(n));
        }
        close(fd);
        return bytes;
    }

    /// The hive in the file. A file that is neither empty nor a registry export is someone else's, reached
    /// through a link or put in the hive's place: it is refused, never read as an empty hive and rewritten.
    Hive read_hive(const std::string& file)
    {
        const std::string bytes = read_bytes(file);
        if (!regtext::is_export(bytes)) {
            throw Error("Not a registry file, left as it is", file);
        }
        return regtext::parse(bytes);
    }

    /// The file that a chain of symbolic links ends in (the path itself when it is no link), so that a
    /// rewrite replaces that file and the links stay.
    std::string follow_links(const std::string& path)
    {
        std::string file = path;
        for (std::size_t hops = 0;; ++hops) {
            struct stat st {
            };
            if (lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
                return file;
            }
            if (hops == kLinkHops) {
                fail(ELOOP, path);
            }
            char buf[PATH_MAX];
            const ssize_t n = readlink(file.c_str(), buf, sizeof buf);
            if (n < 0) {
                fail(errno, file);
            }
            if (static_cast<std::size_t>(n) == sizeof buf) {
                fail(ENAMETOOLONG, file);
            }
            const std::string target(buf, static_cast<std::size_t>(n));
            file = target.front() == '/' ? target : folder_of(file) + "/" + target;
        }
    }

    /// The hive as readers see it, without the lock: a writer replaces the whole file in one rename.
    Hive load()
    {
        return read_hive(follow_links(hive_path()));
    }

    /// Holds the hive's lock file for the life of the object. Every read-modify-write of every process
    /// holds it, so that no writer builds on a hive that another one is about to replace. A writer
    /// holds it for milliseconds; one that keeps it longer (stopped, hung) gets an error after
    /// the lock wait (kHiveLockWait) instead of a hang. Only a regular file serves: the open never
    /// blocks, since a FIFO put in its place would wait for a writer that never comes, and a device
    /// could do anything.
    class HiveLock
    {
    public:
        explicit HiveLock(const std::string& file)
            : m_fd(posix::open_lock_file(file + ".lock", O_RDONLY))
        {
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_lock_wait.load());
            auto pause = std::chrono::milliseconds(1);
            while (flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
                const int err = errno;
                if ((err != EWOULDBLOCK && err != EINTR) || std::chrono::steady_clock::now() > end) {
                    close(m_fd);
                    fail(err, file + ".lock");
                }
                std::this_thread::sleep_for(pause);
                pause = std::min(pause * 2, std::chrono::milliseconds(50));
            }
        }
        ~HiveLock() { close(m_fd); }
        HiveLock(const HiveLock&) = delete;
        HiveLock& operator=(const HiveLock&) = delete;

    private:
        int m_fd;
    };

    /// Windows denies write access to a key the user may not write; the rename that replaces the hive
    /// would not ask, so ask here: the hive itself and the folder that gets the new file.
    void require_write_access(const std::string& file, const std::string& folder)
    {
        struct stat st {
        };
        if (lstat(file.c_str(), &st) == 0 && faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0) {
            fail(errno, file);
        }
        if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
            fail(errno, folder);
        }
    }

    /// Removes what a writer killed between writing its temporary file and renaming it left behind.
    /// Called under the lock, so no temporary file of a live writer can exist. Only regular files of
    /// ours whose names follow the pattern go; a failure here must not stop the write.
    void clear_stale_temporaries(const std::string& folder, const std::string& name)
    {
        const std::string prefix = name + kTempMark;
        for (const std::string& entry : posix::folder_names(folder).names) {
            if (entry.size() != prefix.size() + 6 || entry.compare(0, prefix.size(), prefix) != 0) {
                continue;
            }
            bool pattern = true;
            for (std::size_t i = prefix.size(); i < entry.size(); ++i) {
                const char c = entry[i];
                pattern = pattern && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
            }
            const std::string path = folder + "/" + entry;
            struct stat st {
            };
            if (pattern && lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid()) {
                unlink(path.c_str());
            }
        }
    }

    /// Replaces the hive file with the new text in one rename, so that a crash leaves either the old
    /// file or the new one, never a half-written one.
    void save(const Hive& hive, const std::string& file, const std::string& folder)
    {
        const std::string bytes = regtext::serialise(hive);
        std::string temp = file + kTempMark + "XXXXXX";
        const int fd = mkstemp(temp.data());
        if (fd < 0) {
            fail(errno, file);
        }
        // The new file takes the old one's permissions (and, for root, its owner) instead of mkstemp's.
        if (struct stat st{}; stat(file.c_str(), &st) == 0) {
            if (geteuid() == 0) {
                (void)!fchown(fd, st.st_uid, st.st_gid);
            }
            fchmod(fd, st.st_mode & 07777);
        }
        const char* p = bytes.data();
        std::size_t left = bytes.size();
        int err = 0;
        while (left > 0) {
            const ssize_t n = write(fd, p, left);
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                err = errno;
                break;
            }
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        if (err == 0 && fsync(fd) != 0) {
            err = errno;
        }
        if (close(fd) != 0 && err == 0) {
            err = errno;
        }
        if (err == 0 && rename(temp.c_str(), file.c_str()) != 0) {
            err = errno;
        }
        if (err != 0) {
            unlink(temp.c_str());
            fail(err, file);
        }
        if (const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
            fsync(dir);
            close(dir);
        }
    }

    /// One read-modify-write of the hive, under the lock: `change` edits the hive and says whether
    /// there is anything to save.
    void change_hive(const std::function<bool(Hive&)>& change)
    {
        const std::string named = hive_path();
        posix::make_private_folders(folder_of(named));
        // Beside the named path, in our own folder, wherever a link leads.
        const HiveLock lock(named);
        const std::string file = follow_links(named);
        const std::string folder = folder_of(file);
        require_write_access(file, folder);
        clear_stale_temporaries(folder, name_of(file));
        Hive hive = read_hive(file);
        if (change(hive)) {
            save(hive, file, folder);
        }
    }

    /// Refuses a name that the file could not hold as it is: a line break or a NUL would end its line,
    /// and a "]" would end a key's section head.
    void check_name(const std::string& name, bool is_key)
    {
        const std::string forbidden = is_key ? std::string("\r\n\0]", 4) : std::string("\r\n\0", 3);
        if (name.find_first_of(forbidden) != std::string::npos) {
            throw_errno(EINVAL);
        }
        if (!is_utf8(name)) {
            throw_errno(EILSEQ);
        }
    }

    /// "Software\Vantora" -> "HKEY_CURRENT_USER\Software\Vantora"; an empty part is no valid key name.
    std::string full_key(const std::string& subkey)
    {
        std::string key = subkey;
        if (!key.empty() && key.back() == '\\') {
            key.pop_back();
        }
        if (key.empty()) {
            return kRoot;
        }
        if (key.front() == '\\' || key.find("\\\\") != std::string::npos) {
            throw_errno(EINVAL);
        }
        check_name(key, true);
        return std::string(kRoot) + "\\" + key;
    }

} // namespace

std::chrono::milliseconds posix::set_hive_lock_wait(std::chrono::milliseconds wait)
{
    return std::chrono::milliseconds(g_lock_wait.exchange(wait.count()));
}

struct RegKey::Impl {
    std::string key; ///< full key name with the hive's
    bool writable = false;
    bool open = true;
};

namespace
{

    const RegKey::Impl& open_impl(const std::unique_ptr<RegKey::Impl>& impl)
    {
        if (!impl || !impl->open) {
            throw_errno(EBADF);
        }
        return *impl;
    }

    void set_entry(const std::unique_ptr<RegKey::Impl>& handle, Entry entry)
    {
        const RegKey::Impl& impl = open_impl(handle);
        if (!impl.writable) {
            throw_errno(EACCES);
        }
        check_name(entry.name, false);
        if (!is_utf8(entry.text)) {
            throw_errno(EILSEQ);
        }
        change_hive([&](Hive& hive) {
            regtext::ensure_section(hive, impl.key, kRoot);
            regtext::set_value(*regtext::find_section(hive, impl.key), std::move(entry));
            return true;
        });
    }

} // namespace

RegKey::RegKey(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}
RegKey::RegKey(RegKey&&) noexcept = default;

RegKey& RegKey::operator=(RegKey&& other) noexcept
{
    if (this != &other) {
        close();
        m_impl = std::move(other.m_impl);
    }
    return *this;
}

RegKey::~RegKey()
{
    close();
}

RegKey RegKey::create(const std::string& subkey)
{
    auto impl = std::make_unique<Impl>();
    impl->key = full_key(subkey);
    impl->writable = true;
    // Asks for write access also when the key exists, as opening it for writing does on Windows.
    change_hive([&](Hive& hive) { return regtext::ensure_section(hive, impl->key, kRoot); });
    return RegKey(std::move(impl));
}

RegKey RegKey::open(const std::string& subkey)
{
    auto impl = std::make_unique<Impl>();
    impl->key = full_key(subkey);
    Hive hive = load();
    if (impl->key != kRoot && regtext::find_section(hive, impl->key) == nullptr) {
        throw_errno(ENOENT);
    }
    return RegKey(std::move(impl));
}

void RegKey::set_string(const std::string& name, const std::string& value)
{
    Entry e;
    e.name = name;
    e.type = RegType::String;
    e.text = value;
    set_entry(m_impl, std::move(e));
}

void RegKey::set_dword(const std::string& name, std::uint32_t value)
{
    Entry e;
    e.name = name;
    e.type = RegType::DWord;
    e.dword = value;
    set_entry(m_impl, std::move(e));
}

RegValue RegKey::query(const std::string& name) const
{
    const Impl& impl = open_impl(m_impl);
    Hive hive = load();
    if (const regtext::Section* section = regtext::find_section(hive, impl.key)) {
        if (const Entry* e = regtext::find_value(*section, name)) {
            RegValue v;
            v.type = e->type;
            v.text = e->type == RegType::String ? e->text : std::string();
            v.dword = e->dword;
            return v;
        }
    }
    throw_errno(ENOENT);
}

void RegKey::close() noexcept
{
    if (m_impl) {
        m_impl->open = false;
    }
}

bool RegKey::is_open() const noexcept
{
    return m_impl && m_impl->open;
}

std::string registry_file()
{
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home) {
        base = std::string(home) + "/.config";
    } else if (const passwd* pw = getpwuid(geteuid()); pw != nullptr && pw->pw_dir != nullptr && *pw->pw_dir) {
        base = std::string(pw->pw_dir) + "/.config";
    } else {
        return {};
    }
    return base + "/VantoraInstaller/HKEY_CURRENT_USER.reg";
}

} // namespace platform
