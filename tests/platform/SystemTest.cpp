/*
 * Checks the platform's system queries: free disk space, login name, executable path, environment
 * lookup and the text made for an error code. The checks look at the shape of each result, not at
 * any host's exact wording.
 */
#include "TestSupport.h"

#include "platform/System.h"
#include "platform/WinPath.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{

TEST(System, FreeBytesOfAnExistingFolder)
{
    TempDir dir;
    EXPECT_GT(platform::free_bytes(dir.path()), 0u);
}

TEST(System, LoginNameIsKnown)
{
    EXPECT_FALSE(platform::login_name().empty());
}

TEST(System, ExecutablePathNamesThisProgram)
{
    const std::string path = platform::executable_path();
    EXPECT_TRUE(winpath::is_absolute(path)) << path;
    EXPECT_THAT(path, testing::EndsWith(std::string("platform_tests") + VT_EXE_SUFFIX));
}

TEST(System, UnsetVariableIsNothing)
{
    // The odd name keeps the variable unset, while PATH stands for a variable that is present.
    EXPECT_FALSE(platform::environment("VT_SURELY_UNSET_VARIABLE_4711").has_value());
    EXPECT_TRUE(platform::environment("PATH").has_value());
}

TEST(System, ErrorTextIsTheCodeThenTheSystemsMessageOnOneLine)
{
    // "[Errno 2] No such file or directory", "[WinError 2] The system cannot find the file specified."
    const std::string text = platform::error_text(2);
    const auto close = text.find("] ");
    ASSERT_NE(close, std::string::npos) << text;
    EXPECT_EQ(text.front(), '[') << text;
    // The text before "] " must end in " 2". The word before the code may differ, as the two
    // sample texts above show.
    EXPECT_THAT(text.substr(0, close), testing::EndsWith(" 2")) << text;
    EXPECT_GT(text.size(), close + 2) << "no message after the code";
    // System messages may end in a line break, and error_text must not pass it on.
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_NE(text.back(), ' ');
}

} // namespace
