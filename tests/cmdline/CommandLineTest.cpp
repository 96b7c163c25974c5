/*
 * Checks the installer's command-line parser through tables and whole-text comparisons. Each
 * ParseCase row lists the argument words and what the parse must yield: the outcome, and for a run
 * also the quiet flag, mode and install folder, with no output. Separate tests pin down the exact
 * help text, how the program name is taken from the first word, the wording of usage errors, the
 * mapping from an --install_dir value to the client folder, and the invalid-path message.
 */
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace
{

using Outcome = CommandLine::Outcome;
using Words = std::vector<std::string>;

// A raw string keeps the backslashes literal.
const char* const k_program = R"(C:\Setup\InstallSetup.exe)";

CommandLine::Result parse(Words words)
{
    // The program path is prepended as the first word, so each row lists only its arguments.
    words.insert(words.begin(), k_program);
    return CommandLine::parse(words);
}

// One row per command line: what the parser must make of it.
struct ParseCase {
    const char* name;
    Words words;
    // With these defaults, a row that gives only a name and words expects a plain run: not quiet,
    // mode install and no folder.
    Outcome outcome = Outcome::Run;
    bool quiet = false;
    std::string mode = "install";
    // Here nullopt means the option was never given, which differs from an empty value. For
    // example, EqualsEmptyValue expects "", while NoOptions expects nullopt.
    std::optional<std::string> install_dir = std::nullopt;
};

// Each word is printed in brackets, so an empty word shows as [] and a word with blanks stays one
// word in failure output.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    for (const auto& w : c.words) {
        *os << '[' << w << "] ";
    }
}

class Parse : public testing::TestWithParam<ParseCase>
{
};

TEST_P(Parse, Outcome)
{
    const ParseCase& c = GetParam();
    const auto r = parse(c.words);
    // The parser's output is printed on failure. The assertion stops here, so the field checks
    // never run on a parse with the wrong outcome.
    ASSERT_EQ(r.outcome, c.outcome) << r.output;
    if (c.outcome != Outcome::Run) {
        // Help exits with 0, and every usage error exits with 2.
        EXPECT_EQ(r.exit_code, c.outcome == Outcome::Help ? 0 : 2);
        return;
    }
    EXPECT_EQ(r.args.quiet, c.quiet);
    EXPECT_EQ(r.args.mode, c.mode);
    EXPECT_EQ(r.args.install_dir, c.install_dir);
    // A successful run prints nothing.
    EXPECT_EQ(r.output, "");
}

// clang-format off
const ParseCase k_parse_cases[] = {
    {"NoOptions", {}},
    {"StrayWordsIgnored", {"hello", "C:\\x"}},
    {"FullNames", {"--quiet", "--mode", "update", "--install_dir", R"(C:\Games)"}, Outcome::Run, true, "update",
     R"(C:\Games)"},
    {"ShortestPrefixes", {"--q", "--mo", "update", "--i", R"(D:\Apps)"}, Outcome::Run, true, "update", R"(D:\Apps)"},
    {"PrefixValueThenFlag", {"--inst", R"(D:\Apps)", "--q"}, Outcome::Run, true, "install", R"(D:\Apps)"},
    {"EqualsValue", {R"(--install_dir=D:\Apps)", "--mode=update"}, Outcome::Run, false, "update", R"(D:\Apps)"},
    {"EqualsOnPrefix", {R"(--inst=D:\Apps)", "--mo=update"}, Outcome::Run, false, "update", R"(D:\Apps)"},
    {"EqualsValueWithBlanks", {R"(--install_dir=C:\Program Files)"}, Outcome::Run, false, "install",
     R"(C:\Program Files)"},
    {"EqualsEmptyValue", {"--install_dir="}, Outcome::Run, false, "install", ""},
    {"EmptyValueWord", {"--install_dir", ""}, Outcome::Run, false, "install", ""},
    {"EqualsDashValue", {"--install_dir=-x"}, Outcome::Run, false, "install", "-x"},
    {"EqualsDoubleDashValue", {"--install_dir=--quiet"}, Outcome::Run, false, "install", "--quiet"},
    {"EqualsInsideValueKept", {"--install_dir=a=b"}, Outcome::Run, false, "install", "a=b"},
    {"NegativeNumberIsAValue", {"--install_dir", "-5"}, Outcome::Run, false, "install", "-5"},
    {"NegativeFractionIsAValue", {"--install_dir", "-0.5"}, Outcome::Run, false, "install", "-0.5"},
    {"NegativeFractionNoLeadingDigit", {"--install_dir", "-.5"}, Outcome::Run, false, "install", "-.5"},
    {"LoneDashIsAValue", {"--install_dir", "-"}, Outcome::Run, false, "install", "-"},
    {"DashWordWithBlankIsAValue", {"--install_dir", "-x y"}, Outcome::Run, false, "install", "-x y"},
    {"OptionLikeWordWithBlankIsAValue", {"--install_dir", "--quiet now"}, Outcome::Run, false, "install",
     "--quiet now"},
    {"NamesAreCaseSensitive", {"--Quiet", "--QUIET", "--Mode", "update"}},
    {"SingleDashAndSlashFormsIgnored", {"-q", "/quiet", "-quiet"}},
    {"UnknownOptionWithValueIgnored", {"--foo", "bar", "--foo=1", "--quiet"}, Outcome::Run, true},
    {"TripleDashIsNotAnOption", {"---quiet"}},
    {"EmptyNameWithEqualsIgnored", {"--=x"}},
    {"RepeatedModeTakesLast", {"--mode", "update", "--mode", "install"}},
    {"RepeatedDirTakesLast", {"--install_dir", R"(C:\A)", "--install_dir", R"(D:\B)"}, Outcome::Run, false,
     "install", R"(D:\B)"},
    {"RepeatedDirEmptyLast", {"--install_dir", R"(C:\A)", "--install_dir="}, Outcome::Run, false, "install", ""},
    {"RepeatedFlagStaysSet", {"--quiet", "--q", "--quiet"}, Outcome::Run, true},
    {"DoubleDashEndsOptions", {"--quiet", "--", "--mode", "bad", "--help", "--install_dir"}, Outcome::Run, true},
    {"OptionsAfterDoubleDashIgnored", {"--", "--quiet", "--install_dir", R"(C:\A)"}},
    {"ModeUpdateAccepted", {"--mode", "update"}, Outcome::Run, false, "update"},

    {"HelpLong", {"--help"}, Outcome::Help},
    {"HelpShort", {"-h"}, Outcome::Help},
    {"HelpPrefix", {"--h"}, Outcome::Help},
    {"HelpBeforeModeError", {"--help", "--mode", "bad"}, Outcome::Help},
    {"HelpBeforeFlagValueError", {"--help", "--quiet=1"}, Outcome::Help},
    {"HelpAfterRelativeDir", {"--install_dir", "Games", "--help"}, Outcome::Help},
    {"HelpAfterQuiet", {"--quiet", "--help"}, Outcome::Help},

    {"ModeCaseSensitive", {"--mode", "Update"}, Outcome::UsageError},
    {"ModeUnknown", {"--mode", "bad"}, Outcome::UsageError},
    {"ModeEqualsEmpty", {"--mode="}, Outcome::UsageError},
    {"ModeErrorBeforeHelp", {"--mode", "bad", "--help"}, Outcome::UsageError},
    {"ModeAtEnd", {"--mode"}, Outcome::UsageError},
    {"ModeFollowedByOption", {"--mode", "--quiet"}, Outcome::UsageError},
    {"DirAtEnd", {"--install_dir"}, Outcome::UsageError},
    {"DirFollowedByDashWord", {"--install_dir", "-x"}, Outcome::UsageError},
    {"DirFollowedByUnknownOption", {"--install_dir", "--Quiet"}, Outcome::UsageError},
    {"DirFollowedByDoubleDash", {"--install_dir", "--", R"(C:\A)"}, Outcome::UsageError},
    {"DirFollowedByHelp", {"--install_dir", "--help"}, Outcome::UsageError},
    {"QuietGivenValue", {"--quiet=1"}, Outcome::UsageError},
    {"QuietGivenEmptyValue", {"--q="}, Outcome::UsageError},
    {"HelpGivenValue", {"--help=x"}, Outcome::UsageError},
    {"ShortHelpGivenValue", {"-h=x"}, Outcome::UsageError},
    {"FlagValueErrorBeforeHelp", {"--quiet=1", "--help"}, Outcome::UsageError},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(CommandLine, Parse, testing::ValuesIn(k_parse_cases),
                         [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// The whole text: a check of pieces lets a stray character or a lost line through.
TEST(CommandLineText, HelpIsTheUsageThenOneEntryPerOptionInOrder)
{
    // The test goes through parse, so the program name is the file name of the path that parse
    // prepends.
    const auto r = parse({ "--help" });
    ASSERT_EQ(r.outcome, Outcome::Help);
    EXPECT_EQ(r.output,
              "usage: InstallSetup.exe [-h] [--quiet] [--mode {update,install}] [--install_dir INSTALL_DIR]\n"
              "\n"
              "options:\n"
              "  -h, --help            show this help message and exit\n"
              "  --quiet               Quiet mode with no user interaction\n"
              "  --mode {update,install}\n"
              "  --install_dir INSTALL_DIR\n");
}

TEST(CommandLineText, ProgramNamedByItsFileName)
{
    // The paths cover backslashes, forward slashes, a path without a drive and a bare file name.
    for (const char* path : { R"(C:\Setup\InstallSetup.exe)", "C:/Setup/InstallSetup.exe", "/opt/setup/InstallSetup",
                              "InstallSetup.exe" }) {
        const auto name = CommandLine::program_name(path);
        // The name may come either with or without the extension, because each path is accepted
        // either way.
        EXPECT_TRUE(name == "InstallSetup.exe" || name == "InstallSetup") << path << " -> " << name;
        // A bad mode is used because a usage error prints the usage line first.
        const auto r = CommandLine::parse({ path, "--mode", "bad" });
        // An rfind at position 0 that returns 0 means the output starts with the usage line.
        EXPECT_EQ(r.output.rfind("usage: " + name + " ", 0), 0u) << r.output;
    }
}

TEST(CommandLineText, ModeErrorNamesOptionValueAndChoicesInOrder)
{
    const auto r = parse({ "--mode", "Update" });
    ASSERT_EQ(r.outcome, Outcome::UsageError);
    // The first line must be the usage line, and the rest must be the error.
    const auto line_end = r.output.find('\n');
    ASSERT_NE(line_end, std::string::npos);
    // usage_line is compared up to and including its newline.
    EXPECT_EQ(r.output.substr(0, line_end + 1), CommandLine::usage_line("InstallSetup.exe"));
    const std::string error = r.output.substr(line_end + 1);
    EXPECT_EQ(error.rfind("InstallSetup.exe: error: ", 0), 0u) << error;
    EXPECT_NE(error.find("--mode"), std::string::npos) << error;
    EXPECT_NE(error.find("'Update'"), std::string::npos) << error;
    // The choices must appear in the order update, install.
    EXPECT_NE(error.find("'update', 'install'"), std::string::npos) << error;
    EXPECT_EQ(error.back(), '\n');
    // The only newline in the error is the last character, so the error is exactly one line.
    EXPECT_EQ(error.find('\n'), error.size() - 1) << "one error line";
}

TEST(CommandLineText, ValueErrorsNameTheOption)
{
    // "--inst" is a prefix with no value after it. The error must still use the option's full
    // name.
    EXPECT_NE(parse({ "--inst" }).output.find("--install_dir"), std::string::npos);
    // A flag given a value is an error that names the flag in full.
    EXPECT_NE(parse({ "--q=1" }).output.find("--quiet"), std::string::npos);
}

// --install_dir values and the client folder they give.
struct TargetCase {
    const char* name;
    const char* value;
    // nullopt means the value is refused. The rows show that absolute drive, root-of-drive and
    // share paths get the client folder appended after a backslash. Slashes become backslashes and
    // a trailing separator is dropped, while ".." is left as it is. Relative, drive-relative,
    // bare-drive and bare-share values, and bytes that are no UTF-8, are refused.
    std::optional<std::string> target;
};

void PrintTo(const TargetCase& c, std::ostream* os)
{
    *os << c.value;
}

class TargetFolder : public testing::TestWithParam<TargetCase>
{
};

TEST_P(TargetFolder, FromInstallDir)
{
    EXPECT_EQ(CommandLine::target_folder(GetParam().value), GetParam().target);
}

// clang-format off
const TargetCase k_target_cases[] = {
    {"DriveFolder", R"(C:\Games)", R"(C:\Games\VtClient)"},
    {"SlashesAndTrailingSlash", "C:/Games/", R"(C:\Games\VtClient)"},
    {"TrailingBackslash", R"(C:\Games\)", R"(C:\Games\VtClient)"},
    {"DriveRoot", R"(C:\)", R"(C:\VtClient)"},
    {"RootOfCurrentDrive", R"(\Games)", R"(\Games\VtClient)"},
    {"RootOfCurrentDriveSlash", "/Games", R"(\Games\VtClient)"},
    {"ShareFolder", R"(\\server\share\Apps)", R"(\\server\share\Apps\VtClient)"},
    {"BlanksAndChineseKept", R"(D:\My Apps\渲染)", R"(D:\My Apps\渲染\VtClient)"},
    {"NotNormalised", R"(D:\a\..\b)", R"(D:\a\..\b\VtClient)"},
    {"ClientFolderGivenAgain", R"(D:\Apps\VtClient)", R"(D:\Apps\VtClient\VtClient)"},
    {"Relative", "Games", std::nullopt},
    {"DotRelative", R"(.\Games)", std::nullopt},
    {"DriveRelative", "C:Games", std::nullopt},
    {"BareDrive", "C:", std::nullopt},
    {"BareShare", R"(\\server\share)", std::nullopt},
    {"DashWord", "-x", std::nullopt},
    {"ServerWithoutShare", R"(\\server)", R"(\\server\VtClient)"},
    {"ServerWithoutShareTrailingSeparator", R"(\\server\)", R"(\\server\VtClient)"},
    {"FourByteCharacterKept", "D:\\\xF0\x9F\x8E\xA8", "D:\\\xF0\x9F\x8E\xA8\\VtClient"},
    // Bytes that are no UTF-8 name no Windows folder: refused, never replaced by another name.
    {"Latin1Byte", "/tmp/caf\xE9", std::nullopt},
    {"TruncatedSequence", "D:\\\xE6\xB8", std::nullopt},
    {"OverlongSlash", "D:\\a\xC0\xAF", std::nullopt},
    {"EncodedSurrogate", "D:\\\xED\xA0\x80", std::nullopt},
    {"AboveUnicode", "D:\\\xF4\x90\x80\x80", std::nullopt},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(CommandLine, TargetFolder, testing::ValuesIn(k_target_cases),
                         [](const testing::TestParamInfo<TargetCase>& info) { return std::string(info.param.name); });

TEST(CommandLineText, InvalidPathMessage)
{
    // The value comes first, exactly as given, blanks and non-ASCII text included, followed by the
    // fixed text.
    EXPECT_EQ(CommandLine::invalid_path_message("Games"), "Games is a invalid path. exit.");
    EXPECT_EQ(CommandLine::invalid_path_message(R"(.\我的 游戏)"), R"(.\我的 游戏 is a invalid path. exit.)");
}

} // namespace
