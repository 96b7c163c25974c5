// Every error of the system about a file or folder names it, after the system's own text with its code, on
// both hosts: "[Errno 2] No such file or directory: /x/y", "[WinError 3] The system cannot find the path
// specified.: C:\x\y". The path is the host's, which on Windows is the text the caller gave.
#include "PlatformTestSupport.h"
#include "TestSupport.h"

#include "installer/DiskSpace.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/HostPath.h"
#include "platform/Process.h"
#include "platform/System.h"
#include "platform/Walk.h"
#include "platform/WinPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace fs = std::filesystem;

namespace
{

/// Whether `cause` is error_text of some code: "[Errno N] ..." or "[WinError N] ...".
bool is_system_text(const std::string& cause)
{
    const std::string digits = "0123456789";
    const auto start = cause.find_first_of(digits);
    const auto end = cause.find_first_not_of(digits, start);
    if (start == std::string::npos || end == std::string::npos || start > 10) {
        return false;
    }
    return cause == platform::error_text(std::stoi(cause.substr(start, end - start)));
}

/// Thrown by a fixture that needs what this system cannot make (a symbolic link under Wine).
struct Unavailable {
    std::string why;
};

struct PathErrorCase {
    const char* name;
    /// Builds what the call needs in the scratch folder; returns the path that its error must name.
    std::function<std::string(const TempDir&)> make;
    /// The call, given that path; it must throw.
    std::function<void(const std::string&)> call;
    /// The code the error must carry, where both hosts agree on it; 0 for any.
    int code = 0;
};

void PrintTo(const PathErrorCase& c, std::ostream* os)
{
    *os << c.name;
}

class PathError : public testing::TestWithParam<PathErrorCase>
{
};

TEST_P(PathError, NamesThePathAfterTheSystemsTextAndCode)
{
    TempDir dir;
    std::string path;
    try {
        path = GetParam().make(dir);
    } catch (const Unavailable& u) {
        GTEST_SKIP() << u.why;
    }
    try {
        GetParam().call(path);
        FAIL() << "no error";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.what(), e.cause() + ": " + platform::host_path(path));
        EXPECT_TRUE(is_system_text(e.cause())) << e.cause();
        if (GetParam().code != 0) {
            EXPECT_EQ(e.cause(), platform::error_text(GetParam().code));
        }
    }
}

std::string quoted(const std::string& s)
{
    return "\"" + s + "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Platform, PathError,
    testing::Values(
        PathErrorCase{ "FolderSizeWithALinkThatLeadsNowhere",
                       [](const TempDir& d) {
                           d.write("kept.bin", "x");
                           std::error_code error;
                           fs::create_symlink(fs::u8path(d / "gone.bin"), fs::u8path(d / "dangling.bin"), error);
                           if (error) {
                               throw Unavailable{ "no symbolic link can be made here: " + error.message() };
                           }
                           // The walk joins the names by the Windows rules.
                           return winpath::join(d.path(), "dangling.bin");
                       },
                       [](const std::string& link) { get_dir_size(winpath::folder_of(link)); } },
        PathErrorCase{ "WalkOfAMissingFolder", [](const TempDir& d) { return d / "missing"; },
                       [](const std::string& path) { platform::walk_folder(path); } },
        PathErrorCase{ "SizeOfAMissingFile", [](const TempDir& d) { return d / "missing.bin"; },
                       [](const std::string& path) { platform::file_size(path); } },
        PathErrorCase{ "ListingOfAMissingFolder", [](const TempDir& d) { return d / "missing"; },
                       [](const std::string& path) { platform::list_folder(path); } },
        PathErrorCase{ "SmallFileThatIsMissing", [](const TempDir& d) { return d / "missing.txt"; },
                       [](const std::string& path) { platform::read_small_file(path, 1024); } },
        // Code 2 is "not found" on both hosts; the install window prints this when the launcher is missing.
        PathErrorCase{
            "DetachedStartOfAMissingProgram", [](const TempDir& d) { return d / "VtLauncher.exe"; },
            [](const std::string& program) { platform::start_detached(program, winpath::folder_of(program)); }, 2 },
        PathErrorCase{ "DetachedStartInAMissingFolder", [](const TempDir& d) { return d / "missing"; },
                       [](const std::string& folder) {
                           const std::string program
                               = copy_helper(winpath::folder_of(folder), std::string("VtDetached") + VT_EXE_SUFFIX);
                           platform::start_detached(program, folder);
                       } },
        PathErrorCase{ "RunOfAMissingQuotedProgram", [](const TempDir& d) { return d / "missing.exe"; },
                       [](const std::string& program) { platform::run_and_wait(quoted(program) + " /s"); }, 2 },
        // Windows tries the text up to each blank in turn; the error names the first it tried.
        PathErrorCase{ "RunOfAMissingProgram", [](const TempDir& d) { return d / "missing.exe"; },
                       [](const std::string& program) { platform::run_and_wait(program + " /s \"a b\""); }, 2 }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
