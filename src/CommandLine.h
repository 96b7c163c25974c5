#pragma once

#include <optional>
#include <string>
#include <vector>

/// The installer's own options as read from the command line.
struct CommandLineArgs {
    bool quiet = false;
    std::string mode = "install";
    std::optional<std::string> install_dir; ///< absent when the option was not given
};

/// Reads the installer's command line (--quiet, --mode, --install_dir, -h/--help) and turns an
/// --install_dir value into the client folder. Words it does not know are ignored.
class CommandLine
{
public:
    enum class Outcome { Run, Help, UsageError };

    struct Result {
        Outcome outcome = Outcome::Run;
        CommandLineArgs args; ///< meaningful only for Outcome::Run
        std::string output; ///< the help text (standard output) or usage and error lines (standard error)
        int exit_code = 0; ///< what the program ends with when the outcome is not Run
    };

    static constexpr int help_exit_code = 0;
    static constexpr int usage_error_exit_code = 2;
    static constexpr int invalid_path_exit_code = -1;

    /// Parses the argument list, program path first, left to right; the first help or usage
    /// error reached decides the outcome.
    static Result parse(const std::vector<std::string>& argv);

    /// The file name of the path the program was started by.
    static std::string program_name(const std::string& program_path);
    static std::string usage_line(const std::string& program_name);
    static std::string help_text(const std::string& program_name);

    /// The client folder for an --install_dir value ("VtClient" joined on, "/" turned into "\"),
    /// or nothing when the value is not an absolute Windows path.
    static std::optional<std::string> target_folder(const std::string& install_dir);

    /// The line printed for an --install_dir value that is not absolute.
    static std::string invalid_path_message(const std::string& install_dir);
};
