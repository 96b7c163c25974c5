// What a target tree must survive on a POSIX host: FIFOs, file-size limits, a full disk, hard links, mounts and
// an old client folder that its owner cannot fully change; and the small-file read, which must not wait on a
// FIFO either. Cases that could hang or end the process run in a child process of their own.
#include "PlatformTestSupport.h"
#include "TestSupport.h"

#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/TargetTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::TargetTree;

namespace
{

struct ChildEnd {
    bool hung = false;
    int status = 0;
    std::string said; ///< what went wrong in the child; empty when all went as expected
};

/// Runs `body` in a child process; its answer comes back through a pipe. A child still running after `limit`
/// is this test's own and is ended, and reported as hung.
ChildEnd in_child(const std::function<std::string()>& body, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipe_fds[0]);
        std::string said;
        try {
            said = body();
        } catch (const std::exception& e) {
            said = std::string("uncaught: ") + e.what();
        }
        ssize_t ignored = ::write(pipe_fds[1], said.data(), said.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    ChildEnd end;
    if (pid < 0) {
        ::close(pipe_fds[0]);
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return end;
    }
    if (!wait_until([&] { return ::waitpid(pid, &end.status, WNOHANG) == pid; }, limit)) {
        end.hung = true;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &end.status, 0);
    }
    char buf[4096];
    for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) {
        end.said.append(buf, static_cast<std::size_t>(n));
    }
    ::close(pipe_fds[0]);
    return end;
}

void expect_clean_end(const ChildEnd& end)
{
    EXPECT_FALSE(end.hung) << "the copy blocked";
    EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0)
        << "the child ended with status " << end.status
        << (WIFSIGNALED(end.status) ? std::string(" (signal ") + strsignal(WTERMSIG(end.status)) + ")" : "");
    EXPECT_EQ(end.said, "");
}

/// "" when `call` throws platform::Error whose text holds every one of `words`, else what happened.
std::string fails_naming(const std::function<void()>& call, std::initializer_list<std::string> words)
{
    try {
        call();
    } catch (const platform::Error& e) {
        for (const std::string& w : words) {
            if (std::string(e.what()).find(w) == std::string::npos) {
                return std::string("error without '") + w + "': " + e.what() + "\n";
            }
        }
        return "";
    }
    return "no error\n";
}

std::string check(bool ok, const std::string& what)
{
    return ok ? "" : what + "\n";
}

TEST(TargetTreeFifo, AsTheSourceIsRefusedWithoutWaiting)
{
    TempDir dir;
    const std::string fifo = dir / "payload/pipe";
    fs::create_directories(dir / "payload");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string root = dir / "VtClient";

    expect_clean_end(in_child([&] {
        TargetTree target(root);
        target.create_folders(root);
        const std::string said = fails_naming([&] { target.copy_file(fifo, root + "/pipe"); }, { fifo });
        return said + check(!fs::exists(root + "/pipe"), "something was left");
    }));
}

TEST(TargetTreeFifo, AtTheTargetsPlaceIsReplacedWithoutWaiting)
{
    TempDir dir;
    const std::string source = dir.write("payload/f.txt", "payload");
    const std::string root = dir / "VtClient";
    fs::create_directories(root);
    ASSERT_EQ(::mkfifo((root + "/f.txt").c_str(), 0600), 0);

    expect_clean_end(in_child([&] {
        TargetTree(root).copy_file(source, root + "/f.txt");
        return check(fs::is_regular_file(root + "/f.txt") && read_file(root + "/f.txt") == "payload",
                     "the FIFO was not replaced");
    }));
}

TEST(TargetTreeLimits, AFileSizeLimitFailsThatFileAloneAndLeavesNoPart)
{
    TempDir dir;
    const std::string big = dir.write("payload/big.bin", std::string(1 << 20, 'b'));
    const std::string small = dir.write("payload/small.bin", std::string(1000, 's'));
    const std::string root = dir / "VtClient";

    const ChildEnd end = in_child([&] {
        const rlimit limit{ 64 * 1024, 64 * 1024 };
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return std::string("setrlimit failed");
        }
        TargetTree target(root);
        target.create_folders(root);
        const std::string big_target = root + "/big.bin";
        std::string said
            = fails_naming([&] { target.copy_file(big, big_target); }, { std::strerror(EFBIG), big_target });
        said += check(!fs::exists(root + "/big.bin"), "a cut-short file was left");
        said += fails_naming([&] { target.copy_file(big, root + "\\"); }, { std::strerror(EFBIG) });
        said += check(!fs::exists(root + "/big.bin"), "a cut-short file was left by the try into the folder");
        target.copy_file(small, root + "/small.bin");
        return said + check(read_file(root + "/small.bin") == read_file(small), "the next file did not copy");
    });
    expect_clean_end(end);
}

TEST(TargetTreeLimits, AFullDiskLeavesNoCutShortFile)
{
    TempDir dir;
    const std::string big = dir.write("payload/VtLauncher.exe", std::string(1 << 20, 'b'));
    const std::string small = dir.write("payload/small.bin", std::string(1000, 's'));
    const std::string disk = dir / "disk";
    fs::create_directories(disk);

    // The small disk lives in a mount namespace of the child's own: it goes with the child, whatever happens.
    const ChildEnd end = in_child([&] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("vt-test-disk", disk.c_str(), "tmpfs", 0, "size=256k") != 0) {
            return std::string("skip: ") + std::strerror(errno);
        }
        const std::string root = disk + "/VtClient";
        TargetTree target(root);
        target.create_folders(root);
        std::string said = fails_naming([&] { target.copy_file(big, root + "/VtLauncher.exe"); },
                                        { std::strerror(ENOSPC), root + "/VtLauncher.exe" });
        said += check(!fs::exists(root + "/VtLauncher.exe"), "a cut-short file was left");
        target.copy_file(small, root + "/small.bin");
        return said + check(read_file(root + "/small.bin") == read_file(small), "the failed copy's space stayed taken");
    });
    if (end.said.rfind("skip: ", 0) == 0) {
        GTEST_SKIP() << "no small disk can be mounted here (" << end.said.substr(6) << ")";
    }
    expect_clean_end(end);
}

TEST(TargetTreeLinks, AHardLinkAtTheTargetLeavesItsOtherNameAlone)
{
    TempDir dir;
    const std::string keep = dir.write("outside/keep.txt", "keep");
    const std::string source = dir.write("payload/f.txt", "payload");
    const std::string root = dir / "VtClient";
    fs::create_directories(root);
    fs::create_hard_link(keep, root + "/f.txt");

    TargetTree(root).copy_file(source, root + "/f.txt");

    EXPECT_EQ(read_file(keep), "keep");
    EXPECT_EQ(read_file(root + "/f.txt"), "payload");
}

/// Puts the calling (child) process into a mount namespace of its own whose mounts reach nobody else: as root
/// directly, otherwise inside a user namespace of its own. "" when done, else why not.
std::string enter_private_mounts()
{
    if (::unshare(CLONE_NEWNS) != 0) {
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            return std::strerror(errno);
        }
        const auto put = [](const char* file, const std::string& text) {
            std::ofstream out(file);
            out << text;
            return static_cast<bool>(out.flush());
        };
        if (!put("/proc/self/setgroups", "deny") || !put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")
            || !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            return "no user namespace";
        }
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return std::strerror(errno);
    }
    return "";
}

struct MountRow {
    const char* name;
    const char* mount_point; ///< below the scratch folder; the target tree is "VtClient"
    const char* names; ///< the folder named in the error, below the scratch folder
};

void PrintTo(const MountRow& row, std::ostream* os)
{
    *os << row.name;
}

class TargetTreeMounts : public testing::TestWithParam<MountRow>
{
};

// The removal leaves a mount point and what lies behind it; the copy must not then write there.
TEST_P(TargetTreeMounts, AFolderWhereAnotherFileSystemBeginsIsNeverWrittenInto)
{
    TempDir dir;
    const std::string keep = dir.write("outside/keep.txt", "keep");
    const std::string source = dir.write("payload/keep.txt", "payload");
    const std::string root = dir / "VtClient";
    fs::create_directories(root + "/m");
    const std::string mount_point = dir / GetParam().mount_point;

    const ChildEnd end = in_child([&] {
        if (const std::string why = enter_private_mounts(); !why.empty()) {
            return "skip: " + why;
        }
        if (::mount((dir / "outside").c_str(), mount_point.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            return std::string("skip: ") + std::strerror(errno);
        }
        TargetTree target(root);
        const std::string shown = dir / GetParam().names;
        std::string said = fails_naming([&] { target.copy_file(source, root + "/m/keep.txt"); }, { shown });
        said += fails_naming([&] { target.create_folders(root + "/m/sub"); }, { shown });
        return said + check(read_file(keep) == "keep" && !fs::exists(dir / "outside/sub"), "written through");
    });
    if (end.said.rfind("skip: ", 0) == 0) {
        GTEST_SKIP() << "no private mount namespace can be made here (" << end.said.substr(6) << ")";
    }
    expect_clean_end(end);
    EXPECT_EQ(read_file(keep), "keep");
}

INSTANTIATE_TEST_SUITE_P(TargetTree, TargetTreeMounts,
                         testing::Values(MountRow{ "BelowTheRoot", "VtClient/m", "VtClient/m" },
                                         MountRow{ "AtTheRoot", "VtClient", "VtClient" }),
                         [](const auto& info) { return std::string(info.param.name); });

struct SpecialRow {
    const char* name;
    std::function<void(const std::string& path)> make;
};

void PrintTo(const SpecialRow& row, std::ostream* os)
{
    *os << row.name;
}

class SmallFileRead : public testing::TestWithParam<SpecialRow>
{
};

// A pointer file that is a pipe without a writer would wait for ever, a link to an endless device would be
// read until the memory is gone.
TEST_P(SmallFileRead, OfWhatIsNoRegularFileFailsAtOnce)
{
    TempDir dir;
    const std::string path = dir / "tmp.txt";
    GetParam().make(path);

    expect_clean_end(
        in_child([&] { return fails_naming([&] { platform::read_small_file(path, 64 * 1024); }, { path }); }));
}

INSTANTIATE_TEST_SUITE_P(
    TargetTree, SmallFileRead,
    testing::Values(SpecialRow{ "Fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); } },
                    SpecialRow{ "LinkToAFifo",
                                [](const std::string& p) {
                                    ASSERT_EQ(::mkfifo((p + ".pipe").c_str(), 0600), 0);
                                    fs::create_symlink(p + ".pipe", p);
                                } },
                    SpecialRow{ "LinkToAnEndlessDevice",
                                [](const std::string& p) { fs::create_symlink("/dev/zero", p); } }),
    [](const auto& info) { return std::string(info.param.name); });

/// An old client folder that rd could not empty, owned by an unprivileged user who runs the install: a
/// read-only file, a link to a file of the user's outside it, a folder the user cannot change holding such a
/// link, and a folder the user can write to but not list.
TEST(TargetTreeAsAUser, OldClientFolderIsReplacedWhereItCanBeAndNeverWrittenThrough)
{
    TempDir dir;
    const std::string keep = dir.write("outside/keep.txt", "keep");
    const std::string source = dir.write("payload/f.txt", "payload");
    const std::string root = dir / "VtClient";
    dir.write("VtClient/readonly.txt", "old");
    fs::create_directories(root + "/locked");
    fs::create_directories(root + "/unlisted");
    fs::create_symlink(keep, root + "/link.txt");
    fs::create_symlink(keep, root + "/locked/link.txt");
    fs::permissions(keep, fs::perms(0644));
    fs::permissions(root + "/readonly.txt", fs::perms(0444));

    const bool as_root = ::geteuid() == 0;
    if (as_root) {
        for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
            ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0) << entry.path();
        }
    }
    fs::permissions(root + "/locked", fs::perms(0555));
    fs::permissions(root + "/unlisted", fs::perms(0300));

    const ChildEnd end = in_child([&] {
        if (as_root && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            return std::string("cannot become an unprivileged user: ") + std::strerror(errno);
        }
        TargetTree target(root);
        target.copy_file(source, root + "/readonly.txt");
        target.copy_file(source, root + "/link.txt");
        target.copy_file(source, root + "/unlisted/f.txt");
        std::string said = fails_naming([&] { target.copy_file(source, root + "/locked/link.txt"); },
                                        { std::strerror(EACCES), root + "/locked/link.txt" });
        return said + check(read_file(root + "/readonly.txt") == "payload", "the read-only file was not replaced")
            + check(read_file(root + "/link.txt") == "payload" && !fs::is_symlink(root + "/link.txt"),
                    "the link was not replaced")
            + check(read_file(root + "/unlisted/f.txt") == "payload", "the unlisted folder took no file");
    });
    fs::permissions(root + "/locked", fs::perms(0755));
    fs::permissions(root + "/unlisted", fs::perms(0755));

    expect_clean_end(end);
    EXPECT_EQ(read_file(keep), "keep");
    EXPECT_EQ(fs::status(keep).permissions(), fs::perms(0644));
    EXPECT_TRUE(fs::is_symlink(root + "/locked/link.txt"));
}

} // namespace
