#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform
{

/// Free bytes of the volume holding the folder. Windows: the total free bytes that
/// GetDiskFreeSpaceExW reports (0 when it fails). Elsewhere: statvfs blocks free for
/// unprivileged users times the fragment size; a failure throws platform::Error.
std::uint64_t free_bytes(const std::string& folder);

/// The current user's login name (GetUserNameW); throws platform::Error when it cannot be read.
std::string login_name();

/// The platform's full-path normalisation (GetFullPathNameW), no link followed.
std::string full_path(const std::string& path);

/// An environment variable, or nothing when it is unset.
std::optional<std::string> environment(const std::string& name);

/// Whether windows can be shown: always on Windows; elsewhere when the environment names an X11
/// (DISPLAY) or Wayland (WAYLAND_DISPLAY) display.
bool has_display();

/// The running executable's full path, in Windows form.
std::string executable_path();

/// The process's arguments, one for each of argv's argc words and in their order, as the
/// program was given them. Elsewhere: argv byte for byte, valid UTF-8 or not. Windows: the wide
/// command line split by the C runtime's own rules for argv, in UTF-8, since argv holds the ANSI code
/// page, which cannot hold every name; a lone surrogate keeps its three-byte form, which no UTF-8
/// check accepts.
std::vector<std::string> program_arguments(int argc, char** argv);

/// The text of a system error code, the code first and then the system's own message, in one form for
/// every caught system error: "[Errno 2] No such file or directory" for an errno value elsewhere,
/// "[WinError 2] The system cannot find the file specified." for a GetLastError code on Windows.
std::string error_text(int code);

/// Makes the UTF-8 text of std::cout, std::cerr and std::clog reach a Windows console intact:
/// where a stream's handle is a console it is written as UTF-16 (WriteConsoleW), whatever the
/// console's code page; pipes and files keep receiving the UTF-8 bytes. Elsewhere a write to a pipe
/// whose reader has gone fails (SIGPIPE is ignored; the programs started through this layer get its
/// default back), as it does on Windows. There a standard stream that the caller closed (InstallSetup >&-)
/// gets the null device, opened so that it still cannot be written (or, standard input, read): a file opened
/// later can never take its number and receive the console's lines, while a write that cannot be made still
/// fails. Windows needs nothing of this kind: a later handle never becomes a standard one. Call it before the
/// first output and before any file is opened.
void set_up_console();

} // namespace platform
