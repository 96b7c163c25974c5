#include "platform/Process.h"

#include "platform/ProcessTree.h"

#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/HostPath.h"
#include "platform/System.h"
#include "platform/Utf8.h"
#include "platform/WinPath.h"
#include "platform/posix/ErrnoMessage_posix.h"
#include "platform/posix/FolderNames_posix.h"
#include "platform/posix/Mount_posix.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <locale.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wctype.h>

extern char** environ;

namespace platform
{

namespace
{

    [[noreturn]] void throw_errno(int code)
    {
        throw Error(error_text(code));
    }

    bool blank(char c)
    {
        return c == ' ' || c == '\t';
    }

    /// Splits the arguments that follow the program name the way Windows programs split theirs:
    /// blanks separate arguments outside double quotes; 2n backslashes before a quote give n
    /// backslashes and the quote toggles quoting, 2n+1 give n backslashes and a literal quote; other
    /// backslashes are literal.
    void split_arguments(const std::string& line, std::size_t i, std::vector<std::string>& args)
    {
        const std::size_t n = line.size();
        for (;;) {
            while (i < n && blank(line[i])) {
                ++i;
            }
            if (i == n) {
                return;
            }
            std::string arg;
            bool quoted = false;
            while (i < n && (quoted || !blank(line[i]))) {
                if (line[i] == '\\') {
                    std::size_t slashes = 0;
                    while (i < n && line[i] == '\\') {
                        ++slashes;
                        ++i;
                    }
                    if (i < n && line[i] == '"') {
                        arg.append(slashes / 2, '\\');
                        if (slashes % 2 == 1) {
                            arg += '"';
                            ++i;
                        }
                    } else {
                        arg.append(slashes, '\\');
                    }
                } else if (line[i] == '"') {
                    if (quoted && i + 1 < n && line[i + 1] == '"') {
                        arg += '"';
                        i += 2;
                    } else {
                        quoted = !quoted;
                        ++i;
                    }
                } else {
                    arg += line[i++];
                }
            }
            args.push_back(arg);
        }
    }

    std::size_t skip_blanks(const std::string& line)
    {
        std::size_t i = 0;
        while (i < line.size() && blank(line[i])) {
            ++i;
        }
        return i;
    }

    /// Splits a whole command line; the program name (the first argument) knows no backslash
    /// escapes, as with CommandLineToArgvW.
    std::vector<std::string> split_command_line(const std::string& line)
    {
        std::vector<std::string> args;
        std::size_t i = skip_blanks(line);
        if (i == line.size()) {
            return args;
        }
        std::string program;
        bool quoted = false;
        for (; i < line.size() && (quoted || !blank(line[i])); ++i) {
            if (line[i] == '"') {
                quoted = !quoted;
            } else {
                program += line[i];
            }
        }
        args.push_back(program);
        split_arguments(line, i, args);
        return args;
    }

    /// The null device, open for reading and writing, above the standard three descriptors.
    class NullDevice
    {
    public:
        NullDevice()
            : m_fd(open(k_path, O_RDWR | O_CLOEXEC))
        {
            if (m_fd < 0) {
                fail(errno, k_path);
            }
            // Where the installer runs with a standard stream closed, the device lands in its place; the child's
            // copies are made from one that none of them replaces.
            if (m_fd <= STDERR_FILENO) {
                const int above = fcntl(m_fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
                const int error = errno;
                close(m_fd);
                m_fd = above;
                if (m_fd < 0) {
                    fail(error, k_path);
                }
            }
        }
        ~NullDevice() { close(m_fd); }
        NullDevice(const NullDevice&) = delete;
        NullDevice& operator=(const NullDevice&) = delete;

        int fd() const { return m_fd; }

    private:
        static constexpr const char* k_path = "/dev/null";
        int m_fd;
    };

    /// posix_spawn file actions that close every descriptor above the standard three in the child; given the
    /// null device, the child gets it as its standard input, output and error instead of the installer's.
    class FileActions
    {
    public:
        explicit FileActions(const NullDevice* null_device = nullptr)
        {
            posix_spawn_file_actions_init(&m_actions);
            if (null_device != nullptr) {
                for (int stream : { STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO }) {
                    check(posix_spawn_file_actions_adddup2(&m_actions, null_device->fd(), stream));
                }
            }
            check(posix_spawn_file_actions_addclosefrom_np(&m_actions, 3));
        }
        ~FileActions() { posix_spawn_file_actions_destroy(&m_actions); }
        FileActions(const FileActions&) = delete;
        FileActions& operator=(const FileActions&) = delete;

        void chdir(const std::string& folder)
        {
            check(posix_spawn_file_actions_addchdir_np(&m_actions, folder.c_str()));
        }
        const posix_spawn_file_actions_t* get() const { return &m_actions; }

    private:
        static void check(int rc)
        {
            if (rc != 0) {
                throw_errno(rc);
            }
        }
        posix_spawn_file_actions_t m_actions;
    };

    /// Starts `file` (searched on PATH when it has no "/") with the arguments; glibc's posix_spawn
    /// reports a failed exec synchronously, so a missing program throws here, naming it.
    pid_t spawn(const std::string& file, const std::vector<std::string>& args, const FileActions& actions,
                short flags = 0)
    {
        if (file.empty() || args.empty()) {
            throw_errno(ENOENT);
        }
        std::vector<char*> argv;
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        // The installer ignores SIGPIPE (set_up_console), and an ignored signal stays ignored across exec: the
        // programs it starts get the default back, as every program expects.
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        posix_spawnattr_setflags(&attr, static_cast<short>(flags | POSIX_SPAWN_SETSIGDEF));
        pid_t pid = 0;
        const int rc = posix_spawnp(&pid, file.c_str(), actions.get(), &attr, argv.data(), environ);
        posix_spawnattr_destroy(&attr);
        if (rc != 0) {
            fail(rc, file);
        }
        return pid;
    }

    pid_t spawn(const std::vector<std::string>& args, const FileActions& actions, short flags = 0)
    {
        return spawn(args.empty() ? std::string() : args.front(), args, actions, flags);
    }

    /// The file that a host path names as a program: a regular file, links followed; a bare name
    /// is looked up on PATH as posix_spawnp would. Empty when there is none.
    std::string program_file(const std::string& host)
    {
        const auto regular = [](const std::string& p) {
            struct stat st {
            };
            return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        };
        if (host.empty() || host.find('/') != std::string::npos) {
            return regular(host) ? host : std::string();
        }
        const char* env = std::getenv("PATH");
        std::istringstream folders(env != nullptr ? env : "/bin:/usr/bin");
        for (std::string folder; std::getline(folders, folder, ':');) {
            const std::string candidate = (folder.empty() ? "." : folder) + "/" + host;
            if (regular(candidate)) {
                return candidate;
            }
        }
        return {};
    }

    /// Reads a command line the way CreateProcessW does when it is given no application name: a
    /// quoted program name is taken whole; otherwise the text up to each blank in turn is tried as
    /// the program until one names a file, so "C:\my dir\uninst.exe /S" starts "C:\my dir\uninst.exe"
    /// unless a file "C:\my" exists. Returns the file to start and the arguments, argv[0] first. When
    /// nothing is found, the error names the first of the names tried, as Windows tries it first.
    std::pair<std::string, std::vector<std::string>> program_and_arguments(const std::string& line)
    {
        const std::size_t begin = skip_blanks(line);
        if (begin < line.size() && line[begin] == '"') {
            auto args = split_command_line(line);
            args.front() = host_path(args.front());
            return { args.front(), args };
        }
        for (std::size_t end = begin; end <= line.size(); ++end) {
            if (end < line.size() && !blank(line[end])) {
                continue;
            }
            const std::string program = host_path(line.substr(begin, end - begin));
            if (const std::string file = program_file(program); !file.empty()) {
                std::vector<std::string> args{ program };
                split_arguments(line, end, args);
                return { file, args };
            }
        }
        const std::size_t first_blank = std::min(line.find_first_of(" \t", begin), line.size());
        if (first_blank == begin) {
            throw_errno(ENOENT); // an empty line names nothing
        }
        fail(ENOENT, host_path(line.substr(begin, first_blank - begin)));
    }

    int wait_for(pid_t pid)
    {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) {
                throw_errno(errno);
            }
        }
        if (WIFEXITED(status)) {
            return WEXITSTATUS(status);
        }
        return 128 + WTERMSIG(status);
    }

    /// Collects a child that nobody waits for, so that it leaves no zombie behind.
    void reap_later(pid_t pid)
    {
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
        }).detach();
    }

    /// The name of the file that a process executed, as Windows lists it for a process: the image name.
    /// `comm` is the command name from its stat line.
    std::string image_name(const std::string& proc_dir, const std::string& comm)
    {
        char buf[PATH_MAX];
        const ssize_t n = readlink((proc_dir + "/exe").c_str(), buf, sizeof buf - 1);
        if (n <= 0) {
            return comm; // a kernel thread, or another user's process
        }
        std::string exe(buf, static_cast<std::size_t>(n));
        const std::string deleted = " (deleted)";
        if (exe.size() > deleted.size() && exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0) {
            exe.resize(exe.size() - deleted.size());
        }
        // The command name is the start of the executed file's name, cut to the kernel's 15 bytes.
        const auto cut = [](const std::string& name) { return name.substr(0, 15); };
        const std::string executable = winpath::base_name(exe, "/");
        if (cut(executable) == comm) {
            return executable;
        }
        // A script started through its "#!" line runs its interpreter, so exe names the interpreter; the
        // script is the executed file. The kernel tells it in two places: comm is cut from the script's
        // name, and the interpreter's argv holds the script's path right after the interpreter and the
        // one argument that the "#!" line may give it. Only the two together tell: argv is the process's
        // own to rewrite (argv[0] says nothing at all, "exec -a" sets it), and an interpreter started by
        // hand ("sh VtClient.exe") has the script's path in the same place, but its own name in comm.
        // A "#!/usr/bin/env sh" line is such a start by hand: env starts the interpreter anew.
        std::ifstream cmdline(proc_dir + "/cmdline", std::ios::binary);
        std::string word;
        for (int index = 0; index < 3 && std::getline(cmdline, word, '\0'); ++index) {
            const std::string script = winpath::base_name(word, "/");
            if (index > 0 && !script.empty() && cut(script) == comm) {
                return script;
            }
        }
        return executable;
    }

    /// The whole text of a file under /proc; empty when it cannot be read, as when its process has ended
    /// between the listing and the read (a read then fails with ESRCH).
    std::string proc_file(const std::string& path)
    {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return {};
        }
        std::string text;
        char buf[1024];
        for (;;) {
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n > 0) {
                text.append(buf, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                if (n < 0) {
                    text.clear();
                }
                break;
            }
        }
        close(fd);
        return text;
    }

    std::vector<ProcessInfo> read_proc()
    {
        std::vector<ProcessInfo> list;
        const posix::FolderNames proc = posix::folder_names("/proc");
        if (proc.open_error != 0) {
            fail(proc.open_error, "/proc");
        }
        for (const std::string& id : proc.names) {
            if (id.empty() || !std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; })) {
                continue;
            }
            const std::string proc_dir = "/proc/" + id;
            // Read whole: in "pid (comm) state ppid ..." comm may itself hold blanks, parentheses and line breaks.
            const std::string stat = proc_file(proc_dir + "/stat");
            if (stat.empty()) {
                continue; // gone in the meantime
            }
            const auto open = stat.find('(');
            const auto close = stat.rfind(')');
            if (open == std::string::npos || close == std::string::npos || close < open) {
                continue;
            }
            std::istringstream rest(stat.substr(close + 1));
            char state = 0;
            std::uint32_t ppid = 0;
            rest >> state >> ppid;
            ProcessInfo info;
            info.id = static_cast<std::uint32_t>(std::stoul(id));
            info.parent_id = ppid;
            info.name = image_name(proc_dir, stat.substr(open + 1, close - open - 1));
            list.push_back(std::move(info));
        }
        return list;
    }

    bool valid_pid(std::uint32_t id)
    {
        // 0 and anything that turns negative as a pid_t would signal a whole process group or
        // every process of the user.
        return id != 0 && id <= static_cast<std::uint32_t>(INT_MAX);
    }

    /// An image name as Windows compares it: every character upper-cased by its simple mapping, so
    /// "vtclient.EXE" and "VtClient.exe" name the same program. Bytes that are not UTF-8 (an overlong form
    /// or an encoded surrogate among them) stay apart from every character.
    std::wstring image_name_key(const std::string& name)
    {
        static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
        std::wstring key;
        for (std::size_t i = 0; i < name.size();) {
            const Utf8Char c = read_utf8(name, i);
            if (!c.valid) {
                key += static_cast<wchar_t>(0xDC00 + static_cast<unsigned char>(name[i]));
                ++i;
                continue;
            }
            auto upper = static_cast<wint_t>(c.code_point);
            if (utf8 != nullptr) {
                upper = towupper_l(upper, utf8);
            } else if (upper >= 'a' && upper <= 'z') {
                upper -= 'a' - 'A';
            }
            key += static_cast<wchar_t>(upper);
            i += c.length;
        }
        return key;
    }

    /// taskkill /T /F /IM NAME: ends every process of that image name with its whole tree.
    int kill_by_image_name(const std::string& name)
    {
        const auto list = read_proc();
        const auto self = static_cast<std::uint32_t>(getpid());
        const std::wstring wanted = image_name_key(name);
        std::set<std::uint32_t> targets;
        for (const ProcessInfo& p : list) {
            if (p.id != self && image_name_key(p.name) == wanted) {
                targets.insert(p.id);
                for (std::uint32_t d : descendants_in_list(list, p.id)) {
                    targets.insert(d);
                }
            }
        }
        targets.erase(self);
        bool ended = false;
        for (std::uint32_t id : targets) {
            if (valid_pid(id) && kill(static_cast<pid_t>(id), SIGKILL) == 0) {
                ended = true;
            }
        }
        if (!ended) {
            std::cerr << "ERROR: The process \"" << name << "\" not found." << std::endl;
            return 128;
        }
        return 0;
    }

    using posix::Place;
    using posix::place_of;

    /// What rd says about an entry it cannot remove; it goes on with the rest. Like Windows' rd, it gives
    /// the system's message without the code.
    void report(const std::string& path, int code)
    {
        std::cerr << path << " - " << posix::errno_message(code) << std::endl;
    }

    /// The names in an open folder, read before anything in it is removed. A folder that cannot be read keeps
    /// what it holds, and removing it then says why.
    std::vector<std::string> entry_names(int fd)
    {
        return posix::folder_names(fd).names;
    }

    /// Opens a folder below an open one without following a link and without entering another
    /// mount. -1 when it cannot be opened (errno tells why) or when it lies on another mount or, with
    /// an `inode` given, is no longer that folder (errno 0: nothing to report but what rmdir says).
    int open_folder(int dir_fd, const std::string& name, std::uint64_t mount, std::uint64_t inode = 0,
                    Place* opened = nullptr)
    {
        const int fd = openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            return -1;
        }
        const Place place = place_of(fd, "");
        if (place.mount_root || place.mount != mount || (inode != 0 && place.inode != inode)) {
            close(fd);
            errno = 0;
            return -1;
        }
        if (opened != nullptr) {
            *opened = place;
        }
        return fd;
    }

    /// Removes what lies below one open folder, depth first, on its mount only. It holds descriptors
    /// for a few folders of the current path, so no depth runs out of them: a folder given up is
    /// opened again from the nearest one still held, name by name, and must still be the same folder.
    class TreeRemoval
    {
    public:
        TreeRemoval(int root, const std::string& path, const Place& place)
            : m_mount(place.mount)
        {
            enter(root, {}, path, place.inode);
        }
        ~TreeRemoval()
        {
            for (const Level& level : m_levels) {
                if (level.fd >= 0) {
                    close(level.fd);
                }
            }
        }
        TreeRemoval(const TreeRemoval&) = delete;
        TreeRemoval& operator=(const TreeRemoval&) = delete;

        /// Removes everything below the root folder that can go; what cannot is reported and stays.
        void run()
        {
            while (!m_levels.empty()) {
                const int dir = fd_of(m_levels.size() - 1);
                Level& level = m_levels.back();
                if (dir < 0 || level.next == level.names.size()) {
                    if (dir < 0 && errno != 0) {
                        report(level.path, errno);
                    }
                    leave();
                    continue;
                }
                const std::string& name = level.names[level.next++];
                const std::string entry = level.path + "/" + name;
                const Place here = place_of(dir, name.c_str());
                if (!here.exists) {
                    if (errno != ENOENT) {
                        report(entry, errno);
                    }
                    continue;
                }
                if (!here.folder) {
                    if (unlinkat(dir, name.c_str(), 0) != 0) {
                        report(entry, errno);
                    }
                    continue;
                }
                // A folder where another mount sits is never entered, only offered to rmdir.
                Place opened;
                const int fd = open_folder(dir, name, m_mount, 0, &opened);
                if (fd >= 0) {
                    enter(fd, name, entry, opened.inode);
                    continue;
                }
                const int open_error = errno;
                if (unlinkat(dir, name.c_str(), AT_REMOVEDIR) != 0) {
                    report(entry, open_error != 0 ? open_error : errno);
                }
            }
        }

    private:
        static constexpr std::size_t k_held_folders = 32;

        struct Level {
            int fd = -1;
            std::string name; ///< in the folder above; empty for the root
            std::string path; ///< for messages
            std::uint64_t inode = 0;
            std::vector<std::string> names;
            std::size_t next = 0;
        };

        void enter(int fd, const std::string& name, const std::string& path, std::uint64_t inode)
        {
            m_levels.push_back(Level{ -1, name, path, inode, entry_names(fd) });
            hold(m_levels.size() - 1, fd);
        }

        /// Keeps the descriptor of a level, giving up the one nearest the root (never the root's own:
        /// every folder is found again from it) when too many are held.
        void hold(std::size_t index, int fd)
        {
            if (m_held == k_held_folders) {
                for (std::size_t i = 1; i < m_levels.size(); ++i) {
                    if (m_levels[i].fd >= 0) {
                        close(m_levels[i].fd);
                        m_levels[i].fd = -1;
                        --m_held;
                        break;
                    }
                }
            }
            m_levels[index].fd = fd;
            ++m_held;
        }

        /// Goes back up: the finished folder is removed from the one above it.
        void leave()
        {
            const Level done = std::move(m_levels.back());
            m_levels.pop_back();
            if (done.fd >= 0) {
                close(done.fd);
                --m_held;
            }
            if (m_levels.empty()) {
                return;
            }
            const int above = fd_of(m_levels.size() - 1);
            if (above >= 0 && unlinkat(above, done.name.c_str(), AT_REMOVEDIR) != 0) {
                report(done.path, errno);
            }
        }

        /// The descriptor of a level, opened again along the path from the nearest level held; the
        /// levels on the way are held too, so that going further up costs no new walk.
        int fd_of(std::size_t index)
        {
            std::size_t i = index;
            while (m_levels[i].fd < 0) {
                --i;
            }
            for (++i; i <= index; ++i) {
                const int fd = open_folder(m_levels[i - 1].fd, m_levels[i].name, m_mount, m_levels[i].inode);
                if (fd < 0) {
                    return -1;
                }
                hold(i, fd);
            }
            return m_levels[index].fd;
        }

        const std::uint64_t m_mount;
        std::vector<Level> m_levels;
        std::size_t m_held = 0;
    };

    /// rd /q /s "FOLDER": removes that tree. Like Windows' rd, which never enters a junction or a
    /// mount point, it follows no link and enters no other mount: a link goes by itself, and the
    /// folder where another mount sits is only offered to rmdir, which leaves it while it is in use,
    /// so what lies behind it stays whole. A tree that is itself a mount point is not entered either.
    int remove_tree(const std::string& folder)
    {
        std::string path = host_path(folder);
        // "X\" names the folder X; a trailing "/" would have the kernel follow a link at X and empty its target.
        while (path.size() > 1 && path.back() == '/') {
            path.pop_back();
        }
        struct stat st {
        };
        if (lstat(path.c_str(), &st) != 0) {
            std::cerr << "The system cannot find the file specified." << std::endl;
            return 2;
        }
        if (S_ISLNK(st.st_mode)) {
            return unlink(path.c_str()) == 0 ? 0 : 2;
        }
        if (!S_ISDIR(st.st_mode)) {
            std::cerr << "The directory name is invalid." << std::endl;
            return 2;
        }
        const int root = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (root < 0) {
            report(path, errno);
            return 2;
        }
        const Place top = place_of(root, "");
        const Place above = place_of(root, "..");
        if (top.mount_root || (above.exists && above.mount != top.mount)) {
            close(root);
        } else {
            TreeRemoval(root, path, top).run();
        }
        if (rmdir(path.c_str()) != 0) {
            report(path, errno);
            return 2;
        }
        return 0;
    }

    bool starts_with(const std::string& text, const std::string& prefix)
    {
        return text.compare(0, prefix.size(), prefix) == 0;
    }

} // namespace

int run_shell(const std::string& command_line)
{
    const std::string taskkill = "taskkill.exe /T /F /IM  ";
    if (const auto at = command_line.find(taskkill); at != std::string::npos) {
        const std::string name = command_line.substr(at + taskkill.size());
        if (!name.empty()) {
            return kill_by_image_name(name);
        }
    }
    const std::string rd = "rd /q /s \"";
    if (starts_with(command_line, rd) && command_line.size() > rd.size() && command_line.back() == '"') {
        const std::string folder = command_line.substr(rd.size(), command_line.size() - rd.size() - 1);
        if (folder.find('"') == std::string::npos) {
            return remove_tree(folder);
        }
    }
    FileActions actions;
    return wait_for(spawn({ "/bin/sh", "-c", command_line }, actions));
}

int run_and_wait(const std::string& command_line)
{
    const auto [file, args] = program_and_arguments(command_line);
    FileActions actions;
    return wait_for(spawn(file, args, actions));
}

void start_detached(const std::string& program, const std::string& working_folder)
{
    // A program that runs on after the installer must not keep the installer's output open, or whatever reads it
    // (InstallSetup | cat) waits for the client to end; Windows passes a detached process no handles at all.
    const NullDevice null_device;
    FileActions actions(&null_device);
    if (!working_folder.empty()) {
        // Looked at first: the child's failure to enter it would read as a missing program.
        const std::string folder = host_path(working_folder);
        struct stat st {
        };
        if (::stat(folder.c_str(), &st) != 0) {
            fail(errno, folder);
        }
        if (!S_ISDIR(st.st_mode)) {
            fail(ENOTDIR, folder);
        }
        actions.chdir(folder);
    }
    // Like CreateProcessW given a program name: no search on PATH, and a relative name is taken
    // from the installer's working folder, not from the child's.
    std::string path = host_path(program);
    if (!path.empty() && path.front() != '/') {
        path = host_path(current_folder()) + "/" + path;
    }
    reap_later(spawn({ path }, actions, POSIX_SPAWN_SETSID));
}

std::intptr_t shell_execute(const std::string&, const std::string& file, const std::string& parameters, int)
{
    auto args = split_command_line("x " + parameters);
    args.front() = host_path(file);
    try {
        // Not waited for, so, like a detached start, it keeps none of the installer's streams.
        const NullDevice null_device;
        FileActions actions(&null_device);
        reap_later(spawn(args, actions, POSIX_SPAWN_SETSID));
        return 42;
    } catch (const Error&) {
        return 2; // SE_ERR_FNF: the file was not found
    }
}

bool is_user_an_admin()
{
    return geteuid() == 0;
}

std::vector<ProcessInfo> process_list()
{
    return read_proc();
}

std::vector<std::uint32_t> descendants(std::uint32_t id)
{
    return descendants_in_list(read_proc(), id);
}

void kill_process(std::uint32_t id)
{
    if (!valid_pid(id)) {
        throw_errno(ESRCH);
    }
    if (kill(static_cast<pid_t>(id), SIGKILL) != 0) {
        throw_errno(errno);
    }
}

} // namespace platform
