#pragma once

#include <string>

namespace platform::win32
{

/// The command line that runs `command_line` through the command shell `shell` (cmd.exe). Delayed expansion is
/// switched off, whatever the user's registry turns on: it would read !NAME! in a path as a variable, and
/// "rd /q /s" would then remove the folder that the variable names. /s with the outer quotes makes the shell
/// strip exactly those two and keep the command's own quoting (rd /q /s "C:\a b").
std::wstring command_shell_line(const std::wstring& shell, const std::string& command_line);

} // namespace platform::win32
