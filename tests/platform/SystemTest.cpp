#include "TestSupport.h"

#include "platform/System.h"
#include "platform/WinPath.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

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
    EXPECT_FALSE(platform::environment("VT_SURELY_UNSET_VARIABLE_4711").has_value());
    EXPECT_TRUE(platform::environment("PATH").has_value());
}

TEST(System, ErrorTextIsTheSystemsOwn)
{
    EXPECT_FALSE(platform::error_text(2).empty());
}

} // namespace
