#include "installer/InstallJob.h"

#include "JobRun.h"
#include "TestSupport.h"
#include "Tree.h"
#include "platform/WinPath.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using winpath::join;
namespace fs = std::filesystem;

namespace
{

/// The run's failure text, or "success"; `commands` counts what reached the shell.
std::string outcome(const std::string& payload, const std::string& target, int* commands)
{
    const Outcome o = run_job(payload, target);
    *commands += static_cast<int>(o.commands.size());
    if (o.successes > 0) {
        return "success";
    }
    return o.failures.empty() ? "no outcome" : o.failures.front();
}

/// Runs the job as an unprivileged user where the test runs as root, since root searches any
/// folder; the child answers through its exit code whether the failure named `says`.
bool fails_saying(const std::string& payload, const std::string& target, const std::string& says, int* commands)
{
    if (geteuid() != 0) {
        return outcome(payload, target, commands).find(says) != std::string::npos;
    }
    const pid_t child = fork();
    if (child == 0) {
        int count = 0;
        const bool ok = setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0
            && outcome(payload, target, &count).find(says) != std::string::npos && count == 0;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct BadEntryRow {
    const char* name;
    std::function<void(const std::string& payload_host)> make;
    const char* says;
};

void PrintTo(const BadEntryRow& row, std::ostream* os)
{
    *os << row.name;
}

class BadPayloadEntry : public testing::TestWithParam<BadEntryRow>
{
};

TEST_P(BadPayloadEntry, EndsTheRunNamingItBeforeTheOldClientIsTouched)
{
    TempDir tmp;
    const std::string payload = join(tmp.path(), "payload");
    const std::string target = join(tmp.path(), "out", "VtClient");
    tree::put(join(payload, "a.txt"));
    tree::put(join(target, "VtLauncher.exe"), "old client");
    GetParam().make(tree::host(payload).string());

    int commands = 0;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(fails_saying(payload, target, GetParam().says, &commands));

    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    EXPECT_EQ(commands, 0);
    EXPECT_EQ(tree::get(join(target, "VtLauncher.exe")), "old client");
}

INSTANTIATE_TEST_SUITE_P(
    Worker, BadPayloadEntry,
    testing::Values(
        // Opening a pipe for reading waits for a writer that never comes.
        BadEntryRow{ "Fifo", [](const std::string& p) { ASSERT_EQ(mkfifo((p + "/pipe").c_str(), 0644), 0); },
                     "neither a file nor a folder" },
        // Windows form would read it as two parts, or as ".." and climb out of the payload.
        BadEntryRow{ "BackslashInAName",
                     [](const std::string& p) { std::ofstream(p + "/back\\slash.txt") << "x"; }, "back\\slash.txt" },
        BadEntryRow{ "NameOfDotDots", [](const std::string& p) { std::ofstream(p + "/..\\..") << "x"; }, "cannot carry" },
        // Listed, but what is inside cannot be looked at.
        BadEntryRow{ "FolderThatCannotBeSearched",
                     [](const std::string& p) {
                         tree::put(p + "/locked/inside.txt");
                         fs::permissions(p + "/locked", fs::perms::owner_read | fs::perms::group_read
                                             | fs::perms::others_read,
                                         fs::perm_options::replace);
                     },
                     "inside.txt" }),
    [](const testing::TestParamInfo<BadEntryRow>& info) { return std::string(info.param.name); });

} // namespace
