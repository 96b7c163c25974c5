/*
 * Tests the winpath functions on Windows-style path text: normalize, split_drive, is_absolute,
 * join, folder_of, base_name and the separator converters. The normalize table fixes one rule per
 * row. Two property tests then run normalize over every path of up to six characters drawn from a
 * small alphabet, plus the table's inputs, and check that a second pass changes nothing and that a
 * relative path never gains a drive or a leading separator.
 */
#include "platform/WinPath.h"

#include <gtest/gtest.h>

namespace
{

struct Case {
    const char* name;
    const char* in;
    const char* want;
};

// The input path names the failing row in messages, and row_name supplies the row name for the
// test name.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.in;
}

std::string row_name(const testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

class Normalize : public testing::TestWithParam<Case>
{
};

TEST_P(Normalize, Rules)
{
    // Rows such as DriveLikePartAfterDotDotStaysRelative expect a ".\" prefix, which keeps a
    // leftover "C:" part from being read as a drive once the parts before it are removed.
    EXPECT_EQ(winpath::normalize(GetParam().in), GetParam().want);
}

// clang-format off
const Case k_normalize_cases[] = {
    Case{"Plain", R"(D:\payload)", R"(D:\payload)"},
    Case{"SlashesBecomeBackslashes", "D:/a/b", R"(D:\a\b)"},
    Case{"RunsCollapse", R"(D:\\a\\\b//c)", R"(D:\a\b\c)"},
    Case{"TrailingSeparatorDropped", R"(D:\a\b\)", R"(D:\a\b)"},
    Case{"RootKeepsItsSeparator", R"(C:\)", R"(C:\)"},
    Case{"RootOfSlashes", "C:/", R"(C:\)"},
    Case{"DotsDropped", R"(D:\.\a\.\b)", R"(D:\a\b)"},
    Case{"DotDotRemovesParent", R"(D:\a\b\..\c)", R"(D:\a\c)"},
    Case{"DotDotAtRootDropped", R"(C:\..\..\a)", R"(C:\a)"},
    Case{"LeadingDotDotOfRelativeStays", R"(..\..\a)", R"(..\..\a)"},
    Case{"DotDotAfterDotDotStays", R"(a\..\..\b)", R"(..\b)"},
    Case{"RelativeCancelled", R"(a\..)", "."},
    Case{"Empty", "", "."},
    Case{"NetworkPrefixKept", R"(\\server\share\a\\b)", R"(\\server\share\a\b)"},
    Case{"NetworkDotDotAtShareRoot", R"(\\server\share\..\x)", R"(\\server\share\x)"},
    Case{"CaseBlanksAndControlsKept", "D:\\My Payload\\A b\n", "D:\\My Payload\\A b\n"},
    Case{"RootedWithoutDrive", R"(\Games\.)", R"(\Games)"},
    Case{"BareDrive", "C:", "C:"},
    Case{"DriveRelative", R"(C:foo\..\bar)", "C:bar"},
    Case{"DriveLikePartAfterDotDotStaysRelative", R"(x\..\C:\y)", R"(.\C:\y)"},
    Case{"DriveLikeDotPartStaysRelative", R"(x\..\C:.\)", R"(.\C:.)"},
    Case{"DotBeforeDriveLikePartKept", R"(.\C:)", R"(.\C:)"},
    Case{"DriveLikePartOfRootedPath", R"(\x\..\C:\y)", R"(\C:\y)"},
    Case{"ColonPartOfRootedPathKeepsItsDot", R"(\.\:x)", R"(\.\:x)"},
    Case{"ServerWithoutShareKeepsNetworkPair", R"(\\server\)", R"(\\server)"},
    Case{"ServerOnly", "//server", R"(\\server)"},
    Case{"EmptyShareNameCollapses", R"(\\server\\share\a)", R"(\\server\share\a)"},
    Case{"ThreeOpeningSeparators", R"(\\\server\share)", R"(\\server\share)"},
    Case{"DotDotAtIncompleteNetworkRoot", R"(\\..)", R"(\\)"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(WinPath, Normalize, testing::ValuesIn(k_normalize_cases), row_name);

// Every path of up to six characters drawn from the characters that the rules look at.
std::vector<std::string> short_paths()
{
    // A plain letter, a drive letter, the colon, the dot and both separators: enough to form
    // drives, dot parts, network prefixes and runs of separators.
    const std::string alphabet = "aC:.\\/";
    // The empty path is included, so the properties also cover "" (normalised to ".").
    std::vector<std::string> out{ "" };
    // Each round extends the strings of the previous length by every alphabet character: 6, 36,
    // ..., 46656, so 55987 paths in all, counting the empty one.
    for (std::size_t begin = 0, length = 1; length <= 6; ++length) {
        const std::size_t end = out.size();
        for (std::size_t k = begin; k < end; ++k) {
            for (const char c : alphabet) {
                out.push_back(out[k] + c);
            }
        }
        // Only the strings added in this round are extended next, so no path is produced twice.
        begin = end;
    }
    return out;
}

bool is_relative(const std::string& path)
{
    const auto [drive, rest] = winpath::split_drive(path);
    // A path is relative when split_drive finds no drive part and the rest is empty or does not
    // begin with a separator, so "" counts as relative.
    return drive.empty() && (rest.empty() || (rest.front() != '\\' && rest.front() != '/'));
}

TEST(WinPathNormalizeProperty, ResultNormalisesToItself)
{
    std::vector<std::string> inputs = short_paths();
    for (const Case& row : k_normalize_cases) {
        // The table's inputs are added so that longer paths, such as network forms, are also
        // checked for idempotence.
        inputs.push_back(row.in);
    }
    for (const std::string& path : inputs) {
        // Normalising twice must give the same text; if it did not, callers that compare
        // normalised paths could see one folder as two.
        const std::string once = winpath::normalize(path);
        ASSERT_EQ(winpath::normalize(once), once) << "input [" << path << "]";
    }
}

TEST(WinPathNormalizeProperty, RelativeStaysRelative)
{
    for (const std::string& path : short_paths()) {
        if (is_relative(path)) {
            // The message repeats the normalised output, so a failure shows which rule added the
            // drive or separator.
            ASSERT_TRUE(is_relative(winpath::normalize(path)))
                << "input [" << path << "] gave [" << winpath::normalize(path) << "]";
        }
    }
}

class IsAbsolute : public testing::TestWithParam<std::pair<const char*, bool>>
{
};

TEST_P(IsAbsolute, DrivePartSetAside)
{
    // For example, "\\server\share" is all drive part with nothing after it and is not absolute,
    // while "\\server\share\Apps" is.
    EXPECT_EQ(winpath::is_absolute(GetParam().first), GetParam().second) << GetParam().first;
}

INSTANTIATE_TEST_SUITE_P(WinPath, IsAbsolute,
                         testing::Values(std::pair{ R"(C:\Games)", true }, std::pair{ "C:/Games/", true },
                                         std::pair{ R"(C:\)", true }, std::pair{ R"(\Games)", true },
                                         std::pair{ "/Games", true }, std::pair{ "Games", false },
                                         std::pair{ R"(.\Games)", false }, std::pair{ "C:Games", false },
                                         std::pair{ "C:", false }, std::pair{ R"(\\server\share)", false },
                                         std::pair{ R"(\\server\share\Apps)", true }, std::pair{ "", false },
                                         // A share prefix without its share name is no drive part: what
                                         // remains begins with a separator, as for "\Games".
                                         std::pair{ R"(\\server)", true }, std::pair{ R"(\\server\)", true },
                                         std::pair{ "//server/", true }, std::pair{ R"(\\)", true },
                                         std::pair{ R"(\\server\\share)", true },
                                         std::pair{ R"(\\server\share\)", true }, std::pair{ "-x", false }));

TEST(WinPathJoin, SeparatorOnlyWhereNeeded)
{
    // A separator is inserted only when the first part does not already end with one, and an
    // existing forward slash is kept, not changed.
    EXPECT_EQ(winpath::join(R"(D:\Data)", "Vantora"), R"(D:\Data\Vantora)");
    EXPECT_EQ(winpath::join(R"(D:\Data\)", "Vantora"), R"(D:\Data\Vantora)");
    EXPECT_EQ(winpath::join("D:/Games/", "VtClient"), "D:/Games/VtClient");
    // After a bare drive no separator is added, so the result stays drive-relative.
    EXPECT_EQ(winpath::join("D:", "VtClient"), "D:VtClient");
    EXPECT_EQ(winpath::join("", "VtClient"), "VtClient");
    // An empty second part still adds a separator, leaving a trailing backslash.
    EXPECT_EQ(winpath::join(R"(D:\t)", ""), "D:\\t\\");
    // More than two parts are joined left to right under the same rule.
    EXPECT_EQ(winpath::join("c:\\users", "user1", "APPDATA\\Roaming"), R"(c:\users\user1\APPDATA\Roaming)");
}

TEST(WinPathFolderOf, RootKeepsItsSeparator)
{
    EXPECT_EQ(winpath::folder_of(R"(D:\Games\VtClient\VtLauncher.exe)"), R"(D:\Games\VtClient)");
    // At a drive or share root the separator stays, so the result still names the root and not a
    // drive-relative path.
    EXPECT_EQ(winpath::folder_of(R"(C:\VtLauncher.exe)"), R"(C:\)");
    EXPECT_EQ(winpath::folder_of(R"(\\server\share\VtLauncher.exe)"), R"(\\server\share\)");
    // Separators doubled before the file name are all removed with it.
    EXPECT_EQ(winpath::folder_of(R"(D:\a\\b.exe)"), R"(D:\a)");
    EXPECT_EQ(winpath::folder_of("/opt/setup/InstallSetup"), "/opt/setup");
    // A bare file name has no folder part and gives an empty string, not ".".
    EXPECT_EQ(winpath::folder_of("VtLauncher.exe"), "");
}

TEST(WinPathBaseName, TrailingSeparatorsDoNotChangeTheName)
{
    EXPECT_EQ(winpath::base_name(R"(D:\payload\VtClient.exe)"), "VtClient.exe");
    EXPECT_EQ(winpath::base_name(R"(D:\payload\bin\)"), "bin");
    EXPECT_EQ(winpath::base_name("D:/payload//bin//"), "bin");
    EXPECT_EQ(winpath::base_name("VtClient.exe"), "VtClient.exe");
    // A path that is nothing but separators has no name.
    EXPECT_EQ(winpath::base_name(R"(\\)"), "");
    EXPECT_EQ(winpath::base_name(""), "");
    // On a POSIX host "\" belongs to the name: a file "a\VtClient.exe" is no "VtClient.exe".
    EXPECT_EQ(winpath::base_name(R"(/opt/a\VtClient.exe)", "/"), R"(a\VtClient.exe)");
    // With "/" as the only separator, trailing slashes are still skipped before the name is taken.
    EXPECT_EQ(winpath::base_name("/opt/setup/", "/"), "setup");
    EXPECT_EQ(winpath::base_name("/", "/"), "");
}

TEST(WinPathSeparators, TurnedEveryWhere)
{
    // Every slash becomes a backslash, the trailing one too; to_slashes does the reverse.
    EXPECT_EQ(winpath::to_backslashes("C:/a/b\\c/"), R"(C:\a\b\c\)");
    EXPECT_EQ(winpath::to_slashes(R"(C:\Apps\Setup)"), "C:/Apps/Setup");
}

} // namespace
