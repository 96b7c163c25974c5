// The free-space figure on file systems of known size: a tmpfs mounted in a mount namespace of a child process's
// own, so nothing outside the test sees it.
#include "TestSupport.h"

#include "installer/DiskSpace.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

struct TmpfsCase {
    const char* name;
    const char* size; ///< the tmpfs's size option
    long long fill; ///< bytes written into it first; -1 fills it to the last block
    bool ask_for_missing_folder; ///< asks about a folder that is not there, from a working folder on the tmpfs
    double gigabytes;
    const char* line;
};

void PrintTo(const TmpfsCase& c, std::ostream* os)
{
    *os << c.name;
}

/// Writes `bytes` zeros into a new file (all the room there is for -1); false when that fails otherwise.
bool fill(const std::string& file, long long bytes)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        return false;
    }
    static const char zeros[65536] = {};
    bool ok = true;
    for (long long left = bytes; bytes < 0 || left > 0;) {
        const size_t chunk
            = bytes < 0 || left > static_cast<long long>(sizeof zeros) ? sizeof zeros : static_cast<size_t>(left);
        const ssize_t n = ::write(fd, zeros, chunk);
        if (n < 0) {
            ok = bytes < 0 && errno == ENOSPC;
            break;
        }
        left -= n;
    }
    return ::close(fd) == 0 && ok;
}

/// In a child of its own: a private mount namespace, the tmpfs over `folder`, the query. Its answer, or
/// "skip: " and why the namespace or the mount could not be made.
std::string ask_in_namespace(const std::string& folder, const TmpfsCase& c)
{
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) {
        return "skip: no pipe";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_ends[0]);
        std::string answer;
        if (::unshare(CLONE_NEWNS) != 0) {
            answer = std::string("skip: no mount namespace of its own (") + std::strerror(errno) + ")";
        } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            answer = std::string("skip: mounts cannot be made private (") + std::strerror(errno) + ")";
        } else if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, (std::string("size=") + c.size).c_str()) != 0) {
            answer = std::string("skip: no tmpfs (") + std::strerror(errno) + ")";
        } else if (c.fill != 0 && !fill(folder + "/fill.bin", c.fill)) {
            answer = "the tmpfs could not be filled";
        } else if (c.ask_for_missing_folder && ::chdir(folder.c_str()) != 0) {
            answer = "cannot change to the tmpfs";
        } else {
            try {
                const double gb = getLocalSpace(c.ask_for_missing_folder ? "/no such folder" : folder);
                char figure[64];
                std::snprintf(figure, sizeof figure, "%.17g", gb);
                answer = std::string(figure) + "\n" + space_line(204800, gb);
            } catch (const std::exception& e) {
                answer = std::string("getLocalSpace threw: ") + e.what();
            }
        }
        const ssize_t written = ::write(pipe_ends[1], answer.data(), answer.size());
        ::_exit(written == static_cast<ssize_t>(answer.size()) ? 0 : 1);
    }
    ::close(pipe_ends[1]);
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
        answer.append(buffer, static_cast<size_t>(n));
    }
    ::close(pipe_ends[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "the child did not answer";
    }
    return answer;
}

class LocalSpaceOnTmpfs : public testing::TestWithParam<TmpfsCase>
{
};

TEST_P(LocalSpaceOnTmpfs, IsTheFreeBytesIn1024CubedUnits)
{
    TempDir dir;
    const std::string answer = ask_in_namespace(dir.path(), GetParam());
    if (answer.rfind("skip: ", 0) == 0) {
        GTEST_SKIP() << answer.substr(6);
    }
    const size_t line_end = answer.find('\n');
    ASSERT_NE(line_end, std::string::npos) << answer;
    EXPECT_EQ(std::stod(answer.substr(0, line_end)), GetParam().gigabytes);
    EXPECT_EQ(answer.substr(line_end + 1), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    DiskSpace, LocalSpaceOnTmpfs,
    testing::Values(
        TmpfsCase{ "OneAndAHalfGigabytes", "1536m", 0, false, 1.5, "所需空间：200MB   可用空间：1.50GB" },
        TmpfsCase{ "AQuarterUsed", "64m", 16 * 1024 * 1024, false, 48.0 / 1024, "所需空间：200MB   可用空间：0.05GB" },
        TmpfsCase{ "Full", "1m", -1, false, 0.0, "所需空间：200MB   可用空间：0.00GB" },
        TmpfsCase{ "MissingFolderMeansTheWorkingFolder", "1536m", 0, true, 1.5, "所需空间：200MB   可用空间：1.50GB" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
