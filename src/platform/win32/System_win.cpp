#include "platform/System.h"

#include "platform/Error.h"
#include "platform/Utf8.h"
#include "platform/win32/Utf16.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <vector>

namespace platform
{

using win32::error_message;
using win32::to_utf8;
using win32::to_wide;
using win32::to_wide_path;

namespace
{

    /// The length of `text` without an unfinished UTF-8 sequence at its end.
    std::size_t complete_utf8_length(const std::string& text)
    {
        // Only one of the last three bytes can begin a sequence that the end of the text cuts short.
        for (std::size_t at = text.size() > 3 ? text.size() - 3 : 0; at < text.size(); ++at) {
            if (read_utf8(text, at).cut_short) {
                return at;
            }
        }
        return text.size();
    }

    /// Writes a stream's UTF-8 text to a console as UTF-16. The C runtime's bytes would be read through
    /// the console's code page (437, 936, ...), or under Wine through the runtime's own locale, and
    /// Chinese text would come out garbled. It writes at once, as the runtime does on a console, so lines
    /// keep their order with the tools that share the console; only an unfinished sequence waits.
    class ConsoleStreamBuf final : public std::streambuf
    {
    public:
        explicit ConsoleStreamBuf(HANDLE console)
            : m_console(console)
        {
        }

    protected:
        int_type overflow(int_type ch) override
        {
            if (traits_type::eq_int_type(ch, traits_type::eof())) {
                return traits_type::not_eof(ch);
            }
            const char c = traits_type::to_char_type(ch);
            return put(&c, 1) ? ch : traits_type::eof();
        }

        std::streamsize xsputn(const char* text, std::streamsize count) override
        {
            return put(text, static_cast<std::size_t>(count)) ? count : 0;
        }

    private:
        // The worker thread prints while the interface thread does.
        bool put(const char* text, std::size_t count)
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_pending.append(text, count);
            const std::size_t ready = complete_utf8_length(m_pending);
            const std::wstring wide = win32::to_wide_shown(m_pending.substr(0, ready));
            m_pending.erase(0, ready);
            return write(wide);
        }

        bool write(const std::wstring& text) const
        {
            // Pieces small enough for any console host, never splitting a surrogate pair.
            constexpr std::size_t piece = 8192;
            for (std::size_t at = 0; at < text.size();) {
                std::size_t len = std::min(piece, text.size() - at);
                if (at + len < text.size() && IS_HIGH_SURROGATE(text[at + len - 1])) {
                    --len;
                }
                DWORD written = 0;
                if (!WriteConsoleW(m_console, text.data() + at, static_cast<DWORD>(len), &written, nullptr)
                    || written == 0) {
                    return false;
                }
                at += written;
            }
            return true;
        }

        HANDLE m_console;
        std::mutex m_mutex;
        std::string m_pending;
    };

    std::streambuf* console_buffer(DWORD which)
    {
        const HANDLE handle = GetStdHandle(which);
        DWORD mode = 0;
        if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) {
            return nullptr;
        }
        // Never deleted: the streams are flushed after static objects are gone, and a worker thread
        // may still print while the program ends.
        return new ConsoleStreamBuf(handle);
    }

} // namespace

void set_up_console()
{
    static const bool done = [] {
        if (std::streambuf* out = console_buffer(STD_OUTPUT_HANDLE)) {
            std::cout.flush();
            std::cout.rdbuf(out);
        }
        if (std::streambuf* err = console_buffer(STD_ERROR_HANDLE)) {
            std::cerr.flush();
            std::clog.flush();
            std::cerr.rdbuf(err);
            std::clog.rdbuf(err);
        }
        return true;
    }();
    (void)done;
}

std::uint64_t free_bytes(const std::string& folder)
{
    // Only the volume's total free bytes are asked for, not the caller's quota share; a failure
    // leaves the count at 0 by design.
    ULARGE_INTEGER total_free{};
    total_free.QuadPart = 0;
    GetDiskFreeSpaceExW(to_wide(folder).c_str(), nullptr, nullptr, &total_free);
    return total_free.QuadPart;
}

std::string login_name()
{
    std::vector<wchar_t> buf(257);
    for (;;) {
        DWORD size = static_cast<DWORD>(buf.size());
        if (GetUserNameW(buf.data(), &size)) {
            std::wstring name(buf.data());
            if (name.empty()) {
                break;
            }
            return to_utf8(name);
        }
        const DWORD err = GetLastError();
        if (err != ERROR_INSUFFICIENT_BUFFER || size <= buf.size()) {
            throw Error(error_message(err));
        }
        buf.resize(size);
    }
    throw Error("the login name of the current user cannot be read");
}

std::string full_path(const std::string& path)
{
    const std::wstring in = to_wide_path(path);
    DWORD size = GetFullPathNameW(in.c_str(), 0, nullptr, nullptr);
    for (int attempt = 0; attempt < 3 && size > 0; ++attempt) {
        std::vector<wchar_t> buf(size);
        const DWORD n = GetFullPathNameW(in.c_str(), size, buf.data(), nullptr);
        if (n == 0) {
            break;
        }
        if (n < size) {
            return to_utf8(std::wstring(buf.data(), n));
        }
        size = n; // the current folder changed in between and the result grew
    }
    fail(GetLastError(), path);
}

std::optional<std::string> environment(const std::string& name)
{
    const std::wstring wname = to_wide(name);
    std::vector<wchar_t> buf(256);
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        const DWORD n = GetEnvironmentVariableW(wname.c_str(), buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) {
            // 0 is both "unset" and "set to the empty text"; only the error code tells them apart.
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
                return std::nullopt;
            }
            return std::string();
        }
        if (n < buf.size()) {
            return to_utf8(std::wstring(buf.data(), n));
        }
        buf.resize(n);
    }
}

namespace
{

    /// Splits a command line into words as the Microsoft C runtime splits it into argv (its rules since
    /// Visual C++ 2008). The program name runs to the first blank outside double quotes, and its quotes
    /// only toggle quoting. In the arguments, 2n backslashes before a quote give n backslashes and the
    /// quote starts or ends quoting; 2n+1 give n backslashes and a literal quote; a doubled quote inside
    /// quotes gives a literal quote and quoting goes on; other backslashes stand for themselves.
    /// CommandLineToArgvW reads a doubled quote otherwise, so its words need not line up with argv's.
    std::vector<std::wstring> split_like_the_runtime(const wchar_t* p)
    {
        const auto blank = [](wchar_t c) { return c == L' ' || c == L'\t'; };
        std::vector<std::wstring> words;
        std::wstring program;
        bool in_quotes = false;
        for (; *p != L'\0' && (in_quotes || !blank(*p)); ++p) {
            if (*p == L'"') {
                in_quotes = !in_quotes;
            } else {
                program += *p;
            }
        }
        words.push_back(program);
        in_quotes = false;
        for (;;) {
            while (blank(*p)) {
                ++p;
            }
            if (*p == L'\0') {
                return words;
            }
            std::wstring word;
            for (;;) {
                bool copy = true;
                std::size_t backslashes = 0;
                while (*p == L'\\') {
                    ++p;
                    ++backslashes;
                }
                if (*p == L'"') {
                    if (backslashes % 2 == 0) {
                        if (in_quotes && p[1] == L'"') {
                            ++p; // the second quote of the pair is the literal one
                        } else {
                            copy = false;
                            in_quotes = !in_quotes;
                        }
                    }
                    backslashes /= 2;
                }
                word.append(backslashes, L'\\');
                if (*p == L'\0' || (!in_quotes && blank(*p))) {
                    break;
                }
                if (copy) {
                    word += *p;
                }
                ++p;
            }
            words.push_back(word);
        }
    }

} // namespace

std::vector<std::string> program_arguments(int, char**)
{
    // argv holds the words in the ANSI code page, which cannot hold every name; the wide command line,
    // split by the same rules, holds them whole.
    std::vector<std::string> words;
    for (const std::wstring& word : split_like_the_runtime(GetCommandLineW())) {
        // Converted so that it never fails: a lone surrogate keeps its own form and the argument stays
        // distinguishable.
        words.push_back(win32::to_utf8_kept(word));
    }
    return words;
}

std::string executable_path()
{
    std::vector<wchar_t> buf(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) {
            throw Error(error_message(GetLastError()));
        }
        if (n < buf.size()) {
            return to_utf8(std::wstring(buf.data(), n));
        }
        buf.resize(buf.size() * 2);
    }
}

std::string error_text(int code)
{
    const auto id = static_cast<DWORD>(code);
    const std::string prefix = "[WinError " + std::to_string(id) + "] ";
    wchar_t* text = nullptr;
    const DWORD n
        = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, id, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    std::wstring message = n > 0 && text != nullptr ? std::wstring(text, n) : std::wstring();
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ')) {
        message.pop_back();
    }
    if (message.empty()) {
        return prefix + "Unknown error " + std::to_string(id);
    }
    // No throwing conversion here: this text is what the throwing paths themselves report.
    return prefix + win32::to_utf8_shown(message);
}

bool has_display()
{
    // Qt's Windows platform starts in every session, whether its desktop is on a screen or not.
    return true;
}

} // namespace platform
