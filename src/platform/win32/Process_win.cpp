/*
 * Runs shell commands and programs, starts detached programs, opens files through the shell,
 * checks admin rights, lists processes and kills them. Every program start goes through
 * create_process, which closes the new thread's handle at once and returns the process handle for
 * a Handle to own and close when it leaves scope. run_shell and run_and_wait then block in
 * wait_for until the child ends and return its exit code. Failures throw Error with the system's
 * message, except shell_execute, which returns 0 when its text cannot be converted.
 */
#include "platform/Process.h"

#include "platform/ProcessTree.h"

#include "platform/Error.h"
#include "platform/win32/CommandShell.h"
#include "platform/win32/Utf16.h"

#include <windows.h>

#include <shellapi.h>
#include <tlhelp32.h>

#include <algorithm>

namespace platform
{

using win32::error_message;
using win32::to_utf8;
using win32::to_wide;
using win32::to_wide_path;

namespace
{

    /// Owns one kernel handle.
    class Handle
    {
    public:
        explicit Handle(HANDLE h = nullptr)
            : m_h(h)
        {
        }
        ~Handle()
        {
            // Failing calls return either null (OpenProcess) or INVALID_HANDLE_VALUE (snapshots),
            // so both count as empty.
            if (m_h != nullptr && m_h != INVALID_HANDLE_VALUE) {
                CloseHandle(m_h);
            }
        }
        // A copy would close the same handle twice.
        Handle(const Handle&) = delete;
        Handle& operator=(const Handle&) = delete;
        HANDLE get() const { return m_h; }

    private:
        HANDLE m_h;
    };

    // Reads the calling thread's last error, so it must come before any other call that could
    // reset it.
    [[noreturn]] void throw_last_error()
    {
        throw Error(error_message(GetLastError()));
    }

    /// CreateProcessW with no inherited handles and the installer's environment; the caller owns the
    /// returned process handle. A failure names `program`, or `folder_text` when the working folder is what failed.
    HANDLE create_process(const wchar_t* application, std::wstring command_line, DWORD flags, const wchar_t* folder,
                          const std::string& program, const std::string& folder_text = {})
    {
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        // CreateProcessW may write into the command line, so it gets a buffer of its own.
        command_line.push_back(L'\0');
        if (!CreateProcessW(application, command_line.data(), nullptr, nullptr, FALSE, flags, nullptr, folder, &si,
                            &pi)) {
            const DWORD err = GetLastError();
            // ERROR_DIRECTORY with a working folder given means the folder was rejected, so the
            // error names the folder's text instead of the program.
            fail(err, err == ERROR_DIRECTORY && folder != nullptr ? folder_text : program);
        }
        CloseHandle(pi.hThread);
        return pi.hProcess;
    }

    // Blocks with no timeout. The exit code is cast to int, so 0xC0000005 comes back as
    // -1073741819.
    int wait_for(HANDLE process)
    {
        if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0) {
            throw_last_error();
        }
        DWORD code = 0;
        if (!GetExitCodeProcess(process, &code)) {
            throw_last_error();
        }
        return static_cast<int>(code);
    }

    std::wstring command_shell()
    {
        wchar_t buf[MAX_PATH];
        const DWORD n = GetEnvironmentVariableW(L"ComSpec", buf, MAX_PATH);
        // n is the length when the value fits, the needed size when it does not (n >= MAX_PATH),
        // and 0 when unset; the last two fall back to cmd.exe, found by CreateProcessW's search.
        if (n > 0 && n < MAX_PATH) {
            return std::wstring(buf, n);
        }
        return L"cmd.exe";
    }

    /// The program as a command line names it, the way CreateProcessW tries it first: the text in the
    /// double quotes it begins with, or else up to the first blank.
    std::string program_named(const std::string& command_line)
    {
        // The line must hold a non-blank character, which run_and_wait checks first.
        // "\"C:\\Program Files\\a.exe\" -x" gives C:\Program Files\a.exe, an unclosed quote takes
        // the rest, and "tool.exe arg" gives tool.exe.
        const std::size_t begin = command_line.find_first_not_of(" \t");
        if (command_line[begin] == '"') {
            const std::size_t end = command_line.find('"', begin + 1);
            return command_line.substr(begin + 1, end == std::string::npos ? std::string::npos : end - begin - 1);
        }
        return command_line.substr(begin, command_line.find_first_of(" \t", begin) - begin);
    }

} // namespace

std::wstring win32::command_shell_line(const std::wstring& shell, const std::string& command_line)
{
    // With /s, cmd strips the outer quotes and runs the inside as written; /v:off keeps ! literal.
    // "echo hi" becomes "\"<shell>\" /v:off /s /c \"echo hi\"".
    return L"\"" + shell + L"\" /v:off /s /c \"" + to_wide(command_line) + L"\"";
}

int run_shell(const std::string& command_line)
{
    const std::wstring shell = command_shell();
    // The error can only name the shell, since that is what starts; the command's own failure
    // shows in the exit code.
    Handle process(create_process(nullptr, win32::command_shell_line(shell, command_line), 0, nullptr, to_utf8(shell)));
    return wait_for(process.get());
}

int run_and_wait(const std::string& command_line)
{
    if (command_line.find_first_not_of(" \t") == std::string::npos) {
        throw Error(error_message(ERROR_FILE_NOT_FOUND));
    }
    // With no application name, CreateProcessW takes the program from the line itself and searches
    // for it.
    Handle process(create_process(nullptr, to_wide(command_line), 0, nullptr, program_named(command_line)));
    return wait_for(process.get());
}

void start_detached(const std::string& program, const std::string& working_folder)
{
    const std::wstring app = to_wide_path(program);
    // An empty working folder becomes a null pointer, so the child starts in the installer's
    // current folder.
    const std::wstring folder = to_wide_path(working_folder);
    // The program is named apart from the command line, so blanks in its path cannot make
    // CreateProcessW try a shorter prefix of it first; the quoted copy is its argv[0].
    Handle process(create_process(app.c_str(), L"\"" + app + L"\"", DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP,
                                  folder.empty() ? nullptr : folder.c_str(), program, working_folder));
}

// Empty verb or parameters go as null, so the shell uses the file's default verb. The result is
// ShellExecuteW's value as an integer: above 32 means success.
std::intptr_t shell_execute(const std::string& verb, const std::string& file, const std::string& parameters, int show)
{
    try {
        const std::wstring wverb = to_wide(verb);
        const std::wstring wfile = to_wide(file);
        const std::wstring wparams = to_wide(parameters);
        const HINSTANCE result = ShellExecuteW(nullptr, wverb.empty() ? nullptr : wverb.c_str(), wfile.c_str(),
                                               wparams.empty() ? nullptr : wparams.c_str(), nullptr, show);
        return reinterpret_cast<std::intptr_t>(result);
    } catch (const Error&) {
        return 0;
    }
}

bool is_user_an_admin()
{
    // IsUserAnAdmin is looked up at run time; a missing library or export counts as not an admin.
    HMODULE shell32 = LoadLibraryW(L"shell32.dll");
    if (shell32 == nullptr) {
        return false;
    }
    using IsUserAnAdminFn = BOOL(WINAPI*)();
    const auto fn
        = reinterpret_cast<IsUserAnAdminFn>(reinterpret_cast<void*>(GetProcAddress(shell32, "IsUserAnAdmin")));
    const bool admin = fn != nullptr && fn() != FALSE;
    FreeLibrary(shell32);
    return admin;
}

std::vector<ProcessInfo> process_list()
{
    // One snapshot of all processes, so parent links are read from the same moment.
    Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (snapshot.get() == INVALID_HANDLE_VALUE) {
        throw_last_error();
    }
    std::vector<ProcessInfo> list;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    // dwSize must be set before the first call. The loop stops on any FALSE, and only
    // ERROR_NO_MORE_FILES means a complete list.
    for (BOOL ok = Process32FirstW(snapshot.get(), &entry); ok; ok = Process32NextW(snapshot.get(), &entry)) {
        ProcessInfo info;
        info.name = to_utf8(entry.szExeFile);
        info.id = entry.th32ProcessID;
        info.parent_id = entry.th32ParentProcessID;
        list.push_back(std::move(info));
    }
    if (GetLastError() != ERROR_NO_MORE_FILES) {
        throw_last_error();
    }
    return list;
}

std::vector<std::uint32_t> descendants(std::uint32_t id)
{
    return descendants_in_list(process_list(), id);
}

void kill_process(std::uint32_t id)
{
    // The killed process exits with code 1, which a wait_for on it returns.
    Handle process(OpenProcess(PROCESS_TERMINATE, FALSE, id));
    if (process.get() == nullptr) {
        throw_last_error();
    }
    if (!TerminateProcess(process.get(), 1)) {
        throw_last_error();
    }
}

} // namespace platform
