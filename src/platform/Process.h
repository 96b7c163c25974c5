#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Process creation and enumeration. Failures throw platform::Error with the system's text, followed by the
// program or folder concerned where there is one (see platform::fail).
namespace platform
{

/// Runs a command line through the command shell and waits for it; returns its exit code.
/// Windows: cmd.exe /c. Elsewhere a stand-in that carries out the two commands the installer
/// gives the shell ("...taskkill.exe /T /F /IM  NAME" and "rd /q /s "FOLDER"") the way Windows
/// would, and hands any other line to /bin/sh.
int run_shell(const std::string& command_line);

/// Starts a command line directly (no shell, no creation flags, no inherited handles) and
/// waits for it; returns its exit code. An unquoted program name is found as CreateProcessW
/// finds one: the text up to each blank in turn, until it names a file.
int run_and_wait(const std::string& command_line);

/// Starts a program with no arguments, detached (Windows: DETACHED_PROCESS |
/// CREATE_NEW_PROCESS_GROUP; elsewhere a new session whose standard input, output and error are
/// the null device), in the given working folder, with no inherited handles, and does not wait for it.
void start_detached(const std::string& program, const std::string& working_folder);

/// ShellExecuteW(nullptr, verb, file, parameters, nullptr, show). Never throws; returns the
/// shell's result value (above 32 means success). Elsewhere: starts `file` with the parameters
/// split like a command line, without waiting, as start_detached does but in the caller's folder;
/// failures are silent.
std::intptr_t shell_execute(const std::string& verb, const std::string& file, const std::string& parameters, int show);

/// IsUserAnAdmin from shell32; elsewhere the effective user id is 0. Any failure means false.
bool is_user_an_admin();

struct ProcessInfo {
    std::string name; ///< image name, such as "VtClient.exe"
    std::uint32_t id = 0;
    std::uint32_t parent_id = 0;
};

/// The running processes in the order the system lists them.
std::vector<ProcessInfo> process_list();

/// Every descendant of the process (children, their children, ...), not the process itself.
std::vector<std::uint32_t> descendants(std::uint32_t id);

/// Ends the process by force.
void kill_process(std::uint32_t id);

} // namespace platform
