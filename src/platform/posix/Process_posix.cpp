#include "platform/Process.h"

#include "platform/ProcessTree.h"

#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/HostPath.h"
#include "platform/System.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

[[noreturn]] void throw_errno(int code)
{
    throw Error(error_text(code));
}

/// Splits a command line the way Windows programs split theirs: blanks separate arguments outside
/// double quotes; 2n backslashes before a quote give n backslashes and the quote toggles quoting,
/// 2n+1 give n backslashes and a literal quote; other backslashes are literal. The program name
/// (the first argument) knows no backslash escapes, as with CommandLineToArgvW.
std::vector<std::string> split_command_line(const std::string& line)
{
    std::vector<std::string> args;
    std::size_t i = 0;
    const std::size_t n = line.size();
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (i < n && blank(line[i])) {
        ++i;
    }
    if (i == n) {
        return args;
    }
    std::string program;
    bool quoted = false;
    for (; i < n && (quoted || !blank(line[i])); ++i) {
        if (line[i] == '"') {
            quoted = !quoted;
        } else {
            program += line[i];
        }
    }
    args.push_back(program);
    for (;;) {
        while (i < n && blank(line[i])) {
            ++i;
        }
        if (i == n) {
            return args;
        }
        std::string arg;
        quoted = false;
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

/// posix_spawn file actions that close every descriptor above the standard three in the child.
class FileActions {
public:
    FileActions()
    {
        posix_spawn_file_actions_init(&m_actions);
        check(posix_spawn_file_actions_addclosefrom_np(&m_actions, 3));
    }
    ~FileActions() { posix_spawn_file_actions_destroy(&m_actions); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;

    void chdir(const std::string& folder) { check(posix_spawn_file_actions_addchdir_np(&m_actions, folder.c_str())); }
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

/// Starts argv[0] (searched on PATH when it has no "/"); glibc's posix_spawn reports a failed exec
/// synchronously, so a missing program throws here.
pid_t spawn(const std::vector<std::string>& args, const FileActions& actions, short flags = 0)
{
    if (args.empty() || args.front().empty()) {
        throw_errno(ENOENT);
    }
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, flags);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], actions.get(), &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        throw_errno(rc);
    }
    return pid;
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
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

std::string base_name(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

/// The names a process answers to: the file name of its executable and of its argv[0].
std::vector<std::string> image_names(const std::string& proc_dir)
{
    std::vector<std::string> names;
    char buf[PATH_MAX];
    const ssize_t n = readlink((proc_dir + "/exe").c_str(), buf, sizeof buf - 1);
    if (n > 0) {
        std::string exe(buf, static_cast<std::size_t>(n));
        const std::string deleted = " (deleted)";
        if (exe.size() > deleted.size() && exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0) {
            exe.resize(exe.size() - deleted.size());
        }
        names.push_back(base_name(exe));
    }
    std::ifstream cmdline(proc_dir + "/cmdline", std::ios::binary);
    std::string argv0;
    if (std::getline(cmdline, argv0, '\0') && !argv0.empty()) {
        names.push_back(base_name(argv0));
    }
    return names;
}

struct ProcEntry {
    ProcessInfo info;
    std::vector<std::string> names;
};

std::vector<ProcEntry> read_proc()
{
    std::vector<ProcEntry> list;
    DIR* dir = opendir("/proc");
    if (dir == nullptr) {
        throw_errno(errno);
    }
    while (const dirent* e = readdir(dir)) {
        const std::string id = e->d_name;
        if (id.empty() || !std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            continue;
        }
        const std::string proc_dir = "/proc/" + id;
        std::ifstream stat_file(proc_dir + "/stat");
        std::string stat;
        if (!std::getline(stat_file, stat)) {
            continue; // gone in the meantime
        }
        // "pid (comm) state ppid ...": comm may itself hold blanks and parentheses.
        const auto open = stat.find('(');
        const auto close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) {
            continue;
        }
        std::istringstream rest(stat.substr(close + 1));
        char state = 0;
        std::uint32_t ppid = 0;
        rest >> state >> ppid;
        ProcEntry entry;
        entry.info.id = static_cast<std::uint32_t>(std::stoul(id));
        entry.info.parent_id = ppid;
        entry.names = image_names(proc_dir);
        entry.info.name = entry.names.empty() ? stat.substr(open + 1, close - open - 1) : entry.names.front();
        list.push_back(std::move(entry));
    }
    closedir(dir);
    return list;
}

std::vector<std::uint32_t> descendants_in(const std::vector<ProcEntry>& list, std::uint32_t id)
{
    std::vector<ProcessInfo> infos;
    infos.reserve(list.size());
    for (const ProcEntry& p : list) {
        infos.push_back(p.info);
    }
    return descendants_in_list(infos, id);
}

bool valid_pid(std::uint32_t id)
{
    // 0 and anything that turns negative as a pid_t would signal a whole process group or
    // every process of the user.
    return id != 0 && id <= static_cast<std::uint32_t>(INT_MAX);
}

/// taskkill /T /F /IM NAME: ends every process of that image name with its whole tree.
int kill_by_image_name(const std::string& name)
{
    const auto list = read_proc();
    const auto self = static_cast<std::uint32_t>(getpid());
    std::set<std::uint32_t> targets;
    for (const ProcEntry& p : list) {
        if (p.info.id != self && std::find(p.names.begin(), p.names.end(), name) != p.names.end()) {
            targets.insert(p.info.id);
            for (std::uint32_t d : descendants_in(list, p.info.id)) {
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

int remove_entry(const char* path, const struct stat*, int type, FTW*)
{
    const int rc = type == FTW_DP || type == FTW_DNR ? rmdir(path) : unlink(path);
    if (rc != 0) {
        std::cerr << path << " - " << error_text(errno) << std::endl;
    }
    return 0; // carry on: what cannot be removed stays
}

/// rd /q /s "FOLDER": removes that tree without following links; a link itself is removed.
int remove_tree(const std::string& folder)
{
    const std::string path = host_path(folder);
    struct stat st {};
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
    nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
    return lstat(path.c_str(), &st) == 0 ? 2 : 0;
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
    return wait_for(spawn({"/bin/sh", "-c", command_line}, actions));
}

int run_and_wait(const std::string& command_line)
{
    auto args = split_command_line(command_line);
    if (!args.empty()) {
        args.front() = host_path(args.front());
    }
    FileActions actions;
    return wait_for(spawn(args, actions));
}

void start_detached(const std::string& program, const std::string& working_folder)
{
    FileActions actions;
    if (!working_folder.empty()) {
        actions.chdir(host_path(working_folder));
    }
    // Like CreateProcessW given a program name: no search on PATH, and a relative name is taken
    // from the installer's working folder, not from the child's.
    std::string path = host_path(program);
    if (!path.empty() && path.front() != '/') {
        path = host_path(current_folder()) + "/" + path;
    }
    reap_later(spawn({path}, actions, POSIX_SPAWN_SETSID));
}

std::intptr_t shell_execute(const std::string&, const std::string& file, const std::string& parameters, int)
{
    auto args = split_command_line("x " + parameters);
    args.front() = host_path(file);
    try {
        FileActions actions;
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
    std::vector<ProcessInfo> list;
    for (ProcEntry& p : read_proc()) {
        list.push_back(std::move(p.info));
    }
    return list;
}

std::vector<std::uint32_t> descendants(std::uint32_t id)
{
    return descendants_in(read_proc(), id);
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
