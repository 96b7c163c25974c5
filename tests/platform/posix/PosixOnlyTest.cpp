// What only the POSIX stand-ins can show: descriptors and sessions of started programs, the
// taskkill and rd stand-ins, and symbolic links. The hive file has RegistryFileTest.cpp.
#include "PlatformTestSupport.h"
#include "TestSupport.h"

#include "installer/DiskSpace.h"
#include "platform/Error.h"
#include "platform/Process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// --- Started programs.

std::string record_of(const std::string& folder)
{
    const std::string record = folder + "/record.txt";
    if (!wait_until([&] { return fs::exists(record); })) {
        return {};
    }
    return read_file(record);
}

/// The fields of /proc/PID/stat after the command name: [0] state, [1] ppid, [2] pgrp, [3] session.
std::vector<std::string> stat_fields(const std::string& stat_line)
{
    std::istringstream in(stat_line.substr(stat_line.rfind(')') + 2));
    std::vector<std::string> fields;
    for (std::string f; in >> f;) {
        fields.push_back(f);
    }
    return fields;
}

bool ended(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    return !std::getline(stat, line) || stat_fields(line).at(0) == "Z";
}

bool gone(pid_t pid)
{
    return !fs::exists("/proc/" + std::to_string(pid));
}

TEST(Detached, NewSessionNoInheritedDescriptorsNoZombie)
{
    TempDir dir;
    const std::string program = copy_helper(dir.path(), "VtDetachedChild.exe");
    std::ofstream canary(dir / "inheritable-canary"); // fstreams open without O_CLOEXEC

    platform::start_detached(program, dir.path());

    const std::string record = record_of(dir.path());
    ASSERT_FALSE(record.empty());
    EXPECT_THAT(record, testing::Not(testing::HasSubstr("inheritable-canary")));
    const auto stat_line = record.substr(record.find("stat=") + 5);
    const pid_t pid = std::stoi(stat_line);
    EXPECT_EQ(stat_fields(stat_line).at(3), std::to_string(pid)) << "not a session leader";
    EXPECT_TRUE(wait_until([&] { return gone(pid); })) << "left behind as a zombie";
}

TEST(Detached, RelativeProgramIsTakenFromTheCallersFolder)
{
    TempDir dir;
    copy_helper(dir.path(), "VtDetachedChild.exe");
    fs::create_directory(dir / "elsewhere");
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    EXPECT_NO_THROW(platform::start_detached("VtDetachedChild.exe", dir / "elsewhere"));
    fs::current_path(before);
    EXPECT_FALSE(record_of(dir / "elsewhere").empty());
}

/// Ends what a test started, whatever the test's outcome.
struct KillOnExit {
    std::vector<std::string> names;
    ~KillOnExit()
    {
        for (const auto& n : names) {
            while (std::uint32_t id = find_process(n)) {
                kill(static_cast<pid_t>(id), SIGKILL);
                if (!wait_until([&] { return ended(static_cast<pid_t>(id)); }, std::chrono::seconds(2))) {
                    break;
                }
            }
        }
    }
};

TEST(TaskkillStandIn, EndsTheNamedTreeButNotAnUnrelatedProcess)
{
    // Names of their own: the worker's tests end the client's real image names meanwhile.
    const std::string tag = std::to_string(getpid());
    const std::string named = "VtFakeClient" + tag + ".exe";
    const std::string unrelated = "VtFakeServer" + tag + ".exe";
    TempDir dir;
    const std::string fake = copy_helper(dir.path(), named);
    const std::string sibling = copy_helper(dir.path(), unrelated);
    KillOnExit cleanup{{named, unrelated}};
    ASSERT_GT(platform::shell_execute("", fake, "tree 60 \"" + helper_path() + "\"", 0), 32);
    ASSERT_GT(platform::shell_execute("", sibling, "sleep 60", 0), 32);

    std::uint32_t parent = 0;
    std::vector<std::uint32_t> children;
    ASSERT_TRUE(wait_until([&] {
        parent = find_process(named);
        children = parent != 0 ? platform::descendants(parent) : std::vector<std::uint32_t>{};
        return !children.empty() && find_process(unrelated) != 0;
    }));

    EXPECT_EQ(platform::run_shell("C:\\Windows\\System32\\taskkill.exe /T /F /IM  " + named), 0);

    EXPECT_TRUE(wait_until([&] { return ended(static_cast<pid_t>(parent)); }));
    for (std::uint32_t child : children) {
        EXPECT_TRUE(wait_until([&] { return ended(static_cast<pid_t>(child)); })) << child;
    }
    EXPECT_NE(find_process(unrelated), 0u);
    EXPECT_EQ(platform::run_shell("C:\\Windows\\System32\\taskkill.exe /T /F /IM  NoSuchImage" + tag + ".exe"), 128);
}

TEST(Processes, IdZeroSignalsNoProcessGroup)
{
    // In a session of its own the child can only take itself down if the guard is missing.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setsid();
        try {
            platform::kill_process(0);
        } catch (const platform::Error&) {
            _exit(0);
        }
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// --- Links.

TEST(RdStandIn, RemovesLinksNotWhatTheyLeadTo)
{
    TempDir dir;
    dir.write("outside/keep.txt", "keep");
    dir.write("target/own.txt", "own");
    fs::create_directory_symlink(dir / "outside", dir / "target/link to folder");
    fs::create_symlink(dir / "outside/keep.txt", dir / "target/link to file");

    EXPECT_EQ(platform::run_shell("rd /q /s \"" + (dir / "target") + "\""), 0);

    EXPECT_FALSE(fs::exists(dir / "target"));
    EXPECT_EQ(read_file(dir / "outside/keep.txt"), "keep");
}

TEST(DirSizeLinks, LinkToAFolderIsNotFollowedLinkToAFileCounts)
{
    TempDir dir;
    dir.write("outside/big.bin", std::string(4096, 'x'));
    dir.write("tree/a.bin", std::string(512, 'x'));
    fs::create_directory_symlink(dir / "outside", dir / "tree/link to folder");
    fs::create_symlink(dir / "tree/a.bin", dir / "tree/link to file");
    EXPECT_DOUBLE_EQ(get_dir_size(dir / "tree"), 1.0);
}

} // namespace
