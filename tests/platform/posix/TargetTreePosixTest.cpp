// What a target tree must survive on a POSIX host: FIFOs, file-size limits, a full disk, hard links and an
// old client folder that its owner cannot fully change. Cases that could hang or end the process run in a
// child process of their own.
#include "PlatformTestSupport.h"
#include "TestSupport.h"

#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/TargetTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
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

namespace {

struct ChildEnd {
    bool hung = false;
    int status = 0;
    std::string said; ///< what went wrong in the child; empty when all went as expected
};

/// Runs `body` in a child process; its answer comes back through a pipe. A child still running after `limit`
/// is this test's own and is ended, and reported as hung.
ChildEnd in_child(const std::function<std::string()>& body,
                  std::chrono::milliseconds limit = std::chrono::seconds(10))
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
        std::string said = fails_naming([&] { target.copy_file(fifo, root + "/pipe"); }, { fifo });
        said += fails_naming([&] { platform::copy_file(fifo, root + "/pipe2"); }, { fifo });
        return said + check(!fs::exists(root + "/pipe") && !fs::exists(root + "/pipe2"), "something was left");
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
