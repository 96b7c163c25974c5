// What only a Windows system (here: Wine) can show: the system's own tools see our registry
// writes, and the shell's administrator query answers.
#include "PlatformTestSupport.h"
#include "ScratchHive.h"
#include "TestSupport.h"

#include "installer/DiskSpace.h"
#include "platform/Error.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/System.h"
#include "platform/win32/CommandShell.h"
#include "platform/win32/Utf16.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

TEST(WindowsRegistry, RegExeSeesOurValues)
{
    ScratchHive hive;
    const std::string key = hive.key("Uninstall");
    {
        platform::RegKey k = platform::RegKey::create(key);
        k.set_string("DisplayName", "Vantora渲染农场");
        k.set_string("Publisher", "Kelvane");
        k.set_dword("EstimatedSize", 204800);
    }
    TempDir dir;
    const std::string out = dir / "reg.txt";
    ASSERT_EQ(platform::run_shell("reg query \"HKCU\\" + key + "\" > \"" + out + "\""), 0);
    const std::string text = read_file(out);
    EXPECT_THAT(text, testing::HasSubstr("DisplayName"));
    EXPECT_THAT(text, testing::ContainsRegex("Publisher +REG_SZ +Kelvane"));
    EXPECT_THAT(text, testing::ContainsRegex("EstimatedSize +REG_DWORD +0x32000"));
}

TEST(WindowsShell, UserIsAnAdministrator)
{
    // Wine answers IsUserAnAdmin with 1.
    EXPECT_TRUE(platform::is_user_an_admin());
}

TEST(WindowsShell, CommandLinesRunWithDelayedExpansionOff)
{
    EXPECT_EQ(platform::win32::command_shell_line(LR"(C:\Windows\system32\cmd.exe)", R"(rd /q /s "C:\a !b!")"),
              LR"("C:\Windows\system32\cmd.exe" /v:off /s /c "rd /q /s "C:\a !b!"")");
}

// A user whose registry turns delayed expansion on for every command shell: "rd" must still remove the folder that
// the path names, not the one that a variable in it names. That setting is the user's own and stays as it is, so the
// case shows the switch at work where it is on; elsewhere, and under Wine, whose cmd.exe reads no such setting, it
// shows that the shell takes the switch and removes the folder named.
TEST(WindowsShell, AVariableInBangsNamesNoOtherFolderToRemove)
{
    TempDir dir;
    const std::string named = dir.write("a!VT_SHELL_TEST!b/old.txt", "old client");
    const std::string other = dir.write("aOTHERb/keep.txt", "someone else's");
    ASSERT_EQ(_putenv_s("VT_SHELL_TEST", "OTHER"), 0);

    platform::run_shell("rd /q /s \"" + (dir / "a!VT_SHELL_TEST!b") + "\"");
    _putenv_s("VT_SHELL_TEST", "");

    EXPECT_EQ(read_file(other), "someone else's");
    EXPECT_EQ(read_file(named), "");
}

TEST(WindowsDisk, DriveCAsThePageControllerAsks)
{
    EXPECT_GT(platform::free_bytes("c:/"), 0u);
    EXPECT_GT(getLocalSpace("c:/"), 0.0);
    EXPECT_EQ(platform::free_bytes("q:\\no such drive\\"), 0u);
}

TEST(WindowsSystem, FullPathResolvesDotsAgainstTheDrive)
{
    EXPECT_EQ(platform::full_path(R"(c:\users\u1\..\u2\.\APPDATA\Roaming)"), R"(c:\users\u2\APPDATA\Roaming)");
}

TEST(WindowsText, ErrorTextIsTheWinErrorCodeThenTheSystemsMessage)
{
    const std::string text = platform::error_text(2); // ERROR_FILE_NOT_FOUND
    EXPECT_THAT(text, testing::StartsWith("[WinError 2] "));
    EXPECT_GT(text.size(), std::string("[WinError 2] ").size());
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_EQ(platform::win32::error_message(5), platform::error_text(5));
    EXPECT_THAT(platform::error_text(5), testing::StartsWith("[WinError 5] "));
}

// Console text must never throw: a broken byte in a printed path is shown, the rest stays readable.
TEST(WindowsText, ShownTextReplacesBrokenBytesAndKeepsTheRest)
{
    EXPECT_EQ(platform::win32::to_wide_shown(""), L"");
    EXPECT_EQ(platform::win32::to_wide_shown("安装 C:\\渲染"), L"\u5B89\u88C5 C:\\\u6E32\u67D3");
    EXPECT_EQ(platform::win32::to_wide_shown("a\xFF\u4E2D"), L"a\uFFFD\u4E2D");
    EXPECT_THROW(platform::win32::to_wide("a\xFF"), platform::Error);
}

// The other way: names and messages from the system may hold a lone surrogate (NTFS allows one in a name).
// Shown text replaces it; an argument keeps it, so that two different arguments never read as one.
TEST(WindowsText, WideTextWithALoneSurrogateIsShownReplacedOrKeptWhole)
{
    using platform::win32::to_utf8_kept;
    using platform::win32::to_utf8_shown;
    const std::wstring lone = L"a\xD800z";
    EXPECT_EQ(to_utf8_shown(lone), "a\xEF\xBF\xBDz");
    EXPECT_EQ(to_utf8_kept(lone), "a\xED\xA0\x80z");
    EXPECT_NE(to_utf8_kept(lone), to_utf8_kept(L"a\xD801z"));
    EXPECT_THROW(platform::win32::to_utf8(lone), platform::Error);
    // Whole text, a pair beyond the BMP included, is the same whichever way it goes.
    const std::wstring whole = L"\u5B89\u88C5 C:\\\xD83D\xDE00";
    EXPECT_EQ(to_utf8_shown(whole), platform::win32::to_utf8(whole));
    EXPECT_EQ(to_utf8_kept(whole), "安装 C:\\\xF0\x9F\x98\x80");
    EXPECT_EQ(to_utf8_shown(L""), "");
    EXPECT_EQ(to_utf8_kept(L""), "");
}

} // namespace
