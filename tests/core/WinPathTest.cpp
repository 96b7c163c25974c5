#include "platform/WinPath.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    const char* in;
    const char* want;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.in;
}

std::string row_name(const testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

class Normalize : public testing::TestWithParam<Case> {};

TEST_P(Normalize, Rules)
{
    EXPECT_EQ(winpath::normalize(GetParam().in), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(WinPath, Normalize,
                         testing::Values(Case{"Plain", R"(D:\payload)", R"(D:\payload)"},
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
                                         Case{"DriveRelative", R"(C:foo\..\bar)", "C:bar"}),
                         row_name);

class IsAbsolute : public testing::TestWithParam<std::pair<const char*, bool>> {};

TEST_P(IsAbsolute, DrivePartSetAside)
{
    EXPECT_EQ(winpath::is_absolute(GetParam().first), GetParam().second) << GetParam().first;
}

INSTANTIATE_TEST_SUITE_P(WinPath, IsAbsolute,
                         testing::Values(std::pair{R"(C:\Games)", true}, std::pair{"C:/Games/", true},
                                         std::pair{R"(C:\)", true}, std::pair{R"(\Games)", true},
                                         std::pair{"/Games", true}, std::pair{"Games", false},
                                         std::pair{R"(.\Games)", false}, std::pair{"C:Games", false},
                                         std::pair{"C:", false}, std::pair{R"(\\server\share)", false},
                                         std::pair{R"(\\server\share\Apps)", true}, std::pair{"", false},
                                         std::pair{"-x", false}));

TEST(WinPathJoin, SeparatorOnlyWhereNeeded)
{
    EXPECT_EQ(winpath::join(R"(D:\Data)", "Vantora"), R"(D:\Data\Vantora)");
    EXPECT_EQ(winpath::join(R"(D:\Data\)", "Vantora"), R"(D:\Data\Vantora)");
    EXPECT_EQ(winpath::join("D:/Games/", "VtClient"), "D:/Games/VtClient");
    EXPECT_EQ(winpath::join("D:", "VtClient"), "D:VtClient");
    EXPECT_EQ(winpath::join("", "VtClient"), "VtClient");
    EXPECT_EQ(winpath::join(R"(D:\t)", ""), "D:\\t\\");
    EXPECT_EQ(winpath::join("c:\\users", "user1", "APPDATA\\Roaming"), R"(c:\users\user1\APPDATA\Roaming)");
}

TEST(WinPathFolderOf, RootKeepsItsSeparator)
{
    EXPECT_EQ(winpath::folder_of(R"(D:\Games\VtClient\VtLauncher.exe)"), R"(D:\Games\VtClient)");
    EXPECT_EQ(winpath::folder_of(R"(C:\VtLauncher.exe)"), R"(C:\)");
    EXPECT_EQ(winpath::folder_of(R"(\\server\share\VtLauncher.exe)"), R"(\\server\share\)");
    EXPECT_EQ(winpath::folder_of(R"(D:\a\\b.exe)"), R"(D:\a)");
    EXPECT_EQ(winpath::folder_of("/opt/setup/InstallSetup"), "/opt/setup");
    EXPECT_EQ(winpath::folder_of("VtLauncher.exe"), "");
}

TEST(WinPathSeparators, TurnedEveryWhere)
{
    EXPECT_EQ(winpath::to_backslashes("C:/a/b\\c/"), R"(C:\a\b\c\)");
    EXPECT_EQ(winpath::to_slashes(R"(C:\Apps\Setup)"), "C:/Apps/Setup");
}

} // namespace
