#include "PlatformTestSupport.h"
#include "TestSupport.h"

#include "platform/Error.h"
#include "platform/Process.h"
#include "platform/System.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace
{

std::string quoted(const std::string& s)
{
    return "\"" + s + "\"";
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    return lines;
}

bool exists(const std::string& path)
{
    return fs::exists(fs::u8path(path));
}

// --- Starting a command line directly and waiting for it.

struct ArgsCase {
    const char* name;
    const char* tail; ///< what follows "HELPER args FILE " on the command line
    std::vector<std::string> args;
};

void PrintTo(const ArgsCase& c, std::ostream* os)
{
    *os << c.name;
}

class CommandLineSplitting : public testing::TestWithParam<ArgsCase>
{
};

TEST_P(CommandLineSplitting, ReachesTheProgramLikeWindowsSplitsIt)
{
    TempDir dir;
    const std::string out = dir / "args.txt";
    const int code = platform::run_and_wait(quoted(helper_path()) + " args " + quoted(out) + " " + GetParam().tail);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(lines_of(read_file(out)), GetParam().args);
}

INSTANTIATE_TEST_SUITE_P(
    Process, CommandLineSplitting,
    testing::Values(
        ArgsCase{ "Plain", "/s x", { "/s", "x" } }, ArgsCase{ "RunsOfBlanks", "a   \t b", { "a", "b" } },
        ArgsCase{ "QuotedBlanks", R"("D:\Games dir\VtShellExt.dll")", { R"(D:\Games dir\VtShellExt.dll)" } },
        ArgsCase{ "BackslashesBeforeNoQuoteStay", R"(a\\b\c)", { R"(a\\b\c)" } },
        ArgsCase{ "EscapedQuote", R"(a\"b)", { R"(a"b)" } },
        ArgsCase{ "EvenBackslashesThenQuote", R"("C:\dir\\" next)", { R"(C:\dir\)", "next" } },
        ArgsCase{ "QuotesInsideAWord", R"(ab"c d"e)", { "abc de" } },
        // Windows hands the program its ANSI code page in argv; the words must arrive whole.
        ArgsCase{ "ChineseWords", u8"\"D:\\渲染 农场\" 安装", { u8"D:\\渲染 农场", u8"安装" } },
        // A doubled quote inside quotes is a literal quote and quoting goes on, as the C
        // runtime reads it; CommandLineToArgvW reads it otherwise.
        ArgsCase{ "DoubledQuotesInsideQuotes", u8"\"C:\\测试 \"\"用户\"\" x\"", { u8"C:\\测试 \"用户\" x" } },
        ArgsCase{ "OnlyADoubledQuoteInsideQuotes", R"("""" next)", { "\"", "next" } },
        ArgsCase{ "DoubledQuoteAtTheEnd", R"("a b"")", { "a b\"" } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Process, RunAndWaitGivesTheExitCode)
{
    EXPECT_EQ(platform::run_and_wait(quoted(helper_path()) + " exit 7"), 7);
    EXPECT_EQ(platform::run_and_wait(quoted(helper_path()) + " exit 0"), 0);
}

TEST(Process, UnquotedProgramInAFolderWithBlanksIsFound)
{
    // Tried prefix by prefix: "...\my" is a folder, not a program, so the search goes on.
    TempDir dir;
    fs::create_directory(fs::u8path(dir / "my"));
    fs::create_directory(fs::u8path(dir / "my dir"));
    const std::string program = copy_helper(dir / "my dir", std::string("VtUninst") + VT_EXE_SUFFIX);
    const std::string out = dir / "args.txt";
    ASSERT_EQ(platform::run_and_wait(program + " args " + quoted(out) + " /S \"a b\""), 0);
    EXPECT_EQ(lines_of(read_file(out)), (std::vector<std::string>{ "/S", "a b" }));
}

TEST(Process, RunAndWaitOfAnEmptyLineThrowsNotFound)
{
    // A missing program is named in the error (PathErrorTest.cpp); an empty line names none.
    for (const std::string& line : { std::string(), std::string("   ") }) {
        SCOPED_TRACE("\"" + line + "\"");
        try {
            platform::run_and_wait(line);
            ADD_FAILURE() << "no error";
        } catch (const platform::Error& e) {
            // Code 2 is "not found" on both hosts.
            EXPECT_EQ(e.what(), platform::error_text(2));
        }
    }
}

// --- The command shell.

TEST(Shell, GivesTheCommandsExitCode)
{
    EXPECT_EQ(platform::run_shell("exit 3"), 3);
}

TEST(Shell, RdRemovesExactlyTheQuotedTree)
{
    TempDir dir;
    const std::string target = dir / "Vt Client";
    dir.write("Vt Client/a.txt", "a");
    dir.write("Vt Client/sub dir/b.txt", "b");
    dir.write("Vt Client 2/keep.txt", "sibling with the same beginning");
    dir.write("Vt/keep.txt", "folder named by the first word");

    platform::run_shell("rd /q /s " + quoted(target));

    EXPECT_FALSE(exists(target));
    EXPECT_EQ(read_file(dir / "Vt Client 2/keep.txt"), "sibling with the same beginning");
    EXPECT_EQ(read_file(dir / "Vt/keep.txt"), "folder named by the first word");
}

TEST(Shell, RdOfAMissingFolderTouchesNothing)
{
    // Its exit code is left open: Windows' rd answers 2 here, Wine's 0, and the worker ignores it.
    TempDir dir;
    dir.write("other/keep.txt", "x");
    platform::run_shell("rd /q /s " + quoted(dir / "missing"));
    EXPECT_TRUE(exists(dir / "other/keep.txt"));
}

// --- Detached start.

TEST(Detached, ChildRunsInTheGivenFolder)
{
    TempDir dir;
    const std::string program = copy_helper(dir.path(), std::string("VtDetachedChild") + VT_EXE_SUFFIX);
    const std::string folder = dir / "work dir";
    fs::create_directory(fs::u8path(folder));

    platform::start_detached(program, folder);

    const std::string record = (fs::u8path(folder) / "record.txt").u8string();
    ASSERT_TRUE(wait_until([&] { return exists(record); })) << "the child never wrote its record";
    const auto lines = lines_of(read_file(record));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(fs::u8path(lines[0].substr(4)), fs::u8path(folder)) << lines[0];
}

// --- Processes by id.

TEST(Processes, ListedStartedAndKilled)
{
    TempDir dir;
    const std::string name = "VtSleeper" + run_tag() + VT_EXE_SUFFIX;
    const std::string program = copy_helper(dir.path(), name);
    OwnedProcess sleeper(dir / "sleeper.pid", name);
    ASSERT_GT(platform::shell_execute("open", program, sleeper.pid_words() + " sleep 60", 0), 32);
    ASSERT_TRUE(sleeper.started());

    EXPECT_TRUE(sleeper.listed());

    // Still this process's id: on Windows the test's handle keeps it from going to another, and elsewhere the
    // process still runs (it sleeps for a minute).
    platform::kill_process(sleeper.id());
    EXPECT_TRUE(sleeper.wait_ended()) << "process " << sleeper.id() << " still runs";
}

TEST(Processes, KillingAnUnknownIdThrows)
{
    EXPECT_THROW(platform::kill_process(0x7FFFFFF0u), platform::Error);
}

TEST(Processes, ShellExecuteOfAMissingFileFailsQuietly)
{
    TempDir dir;
    EXPECT_LE(platform::shell_execute("open", dir / "missing.exe", "", 1), 32);
}

} // namespace
