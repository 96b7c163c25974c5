/*
 * Tests make_config, which builds the install configuration from ConfigInputs: an APPDATA value
 * that may be absent, callbacks for the folder check, the login name and full-path resolution, and
 * the executable's folder. The inputs helper fixes those callbacks, so each test overrides only
 * the part it examines. The cases show that a missing, empty or non-folder APPDATA falls back to a
 * roaming folder built from the login name and passed through full_path, that interface paths use
 * forward slashes, and that the fixed product values stay as given.
 */
#include "InstallConfig.h"

#include "platform/Error.h"

#include <gtest/gtest.h>

namespace
{

// is_folder gives the same answer for every path, and full_path returns its argument, so the
// expected values are the raw text that make_config builds.
ConfigInputs inputs(std::optional<std::string> appdata, bool is_folder)
{
    ConfigInputs in;
    in.appdata = std::move(appdata);
    in.is_folder = [is_folder](const std::string&) { return is_folder; };
    in.login_name = [] { return std::string("user1"); };
    in.full_path = [](const std::string& p) { return p; };
    in.executable_folder = R"(D:\Setup)";
    return in;
}

struct AppdataCase {
    const char* name;
    std::optional<std::string> appdata;
    bool is_folder;
    const char* appdata_path;
    const char* exe_install_path;
};

void PrintTo(const AppdataCase& c, std::ostream* os)
{
    *os << c.name;
}

class Appdata : public testing::TestWithParam<AppdataCase>
{
};

TEST_P(Appdata, ValueOrFallback)
{
    const auto c = make_config(inputs(GetParam().appdata, GetParam().is_folder));
    EXPECT_EQ(c.appdata_path, GetParam().appdata_path);
    EXPECT_EQ(c.exe_install_path, GetParam().exe_install_path);
}

// The login name "user1" from inputs() appears in this path, so both constants hold only while
// inputs() returns that name.
const char* kFallback = R"(c:\users\user1\APPDATA\Roaming)";
const char* kFallbackTarget = R"(c:\users\user1\APPDATA\Roaming\Vantora\VtClient)";

// The rows show that appdata_path keeps the given text as it is (a closing backslash, forward
// slashes), while exe_install_path is rebuilt with backslashes and never doubles a separator.
INSTANTIATE_TEST_SUITE_P(Config, Appdata,
                         testing::Values(AppdataCase{ "Unset", std::nullopt, true, kFallback, kFallbackTarget },
                                         AppdataCase{ "Empty", std::string(), true, kFallback, kFallbackTarget },
                                         AppdataCase{ "NamesAFile", std::string(R"(D:\file.txt)"), false, kFallback,
                                                      kFallbackTarget },
                                         AppdataCase{ "ClosingBackslashKept", std::string(R"(D:\Data\)"), true,
                                                      R"(D:\Data\)", R"(D:\Data\Vantora\VtClient)" },
                                         AppdataCase{ "SlashesKept", std::string("D:/Data"), true, "D:/Data",
                                                      R"(D:\Data\Vantora\VtClient)" }),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Config, FallbackIsMadeAFullPath)
{
    auto in = inputs(std::nullopt, false);
    std::string asked;
    // Recording the argument proves that the fallback is routed through full_path and that its
    // result, not the raw fallback, becomes appdata_path.
    in.full_path = [&](const std::string& p) {
        asked = p;
        return std::string("C:\\normalised");
    };
    EXPECT_EQ(make_config(in).appdata_path, "C:\\normalised");
    EXPECT_EQ(asked, kFallback);
}

TEST(Config, UnreadableLoginNameIsAnError)
{
    auto in = inputs(std::nullopt, false);
    // A failing login-name lookup must surface as platform::Error rather than produce a path with
    // an empty name in it.
    in.login_name = []() -> std::string { throw platform::Error("no login name"); };
    EXPECT_THROW(make_config(in), platform::Error);
    // With a usable APPDATA folder the throwing login_name is never called, so the name is read
    // lazily, only for the fallback.
    EXPECT_NO_THROW(make_config(inputs(std::string(R"(D:\Data)"), true))) << "the name is asked only for the fallback";
}

TEST(Config, InterfacePathsUseSlashes)
{
    const auto c = make_config(inputs(std::string(R"(D:\Data)"), true));
    // Every interface path derives from executable_folder "D:\Setup", with its backslash turned
    // into a slash and "backend/plugins/ui" appended.
    EXPECT_EQ(c.path, "D:/Setup/backend/plugins/ui");
    EXPECT_EQ(c.logo_icon, "D:/Setup/backend/plugins/ui/image/logo.ico");
    EXPECT_EQ(c.render_icon, "D:/Setup/backend/plugins/ui/image/render.png");
    EXPECT_EQ(c.submit_icon, "D:/Setup/backend/plugins/ui/image/submit.png");
    EXPECT_EQ(c.main_window_main_logo, "D:/Setup/backend/plugins/ui/image/logo.png");
    EXPECT_EQ(c.login_min_icon, "D:/Setup/backend/plugins/ui/image/login_min.png");
    EXPECT_EQ(c.login_close_icon, "D:/Setup/backend/plugins/ui/image/login_close.png");
    EXPECT_EQ(c.tips_icon, "D:/Setup/backend/plugins/ui/image/tips.png");
    // The taskkill path keeps backslashes and does not depend on any input.
    EXPECT_EQ(c.taskkill_exe_path, R"(C:\Windows\System32\taskkill.exe)");
}

TEST(Config, FixedValues)
{
    const auto c = make_config(inputs(std::string(R"(D:\Data)"), true));
    EXPECT_EQ(c.display_version, "2.10.0");
    EXPECT_EQ(c.estimated_size, 204800);
    EXPECT_EQ(c.publisher, "Kelvane科技有限公司");
    EXPECT_EQ(c.company_name, "Vantora");
    EXPECT_EQ(c.exe_name, "VtLauncher.exe");
    EXPECT_EQ(c.uninst_name, "uninst.exe");
    EXPECT_EQ(c.lnk_name, "Vantora渲染农场.lnk");
    EXPECT_EQ(c.uninst_lnk_name, "卸载Vantora渲染农场.lnk");
    EXPECT_EQ(c.shell_ext_name, "VtShellExt.dll");
    // Only emptiness is checked here, so the website's text is free to change.
    EXPECT_FALSE(c.company_website.empty());
}

} // namespace
