#include "platform/System.h"

#include "platform/Error.h"
#include "platform/win32/Utf16.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <cwchar>
#include <vector>

namespace platform {

using win32::error_message;
using win32::to_utf8;
using win32::to_wide;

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
    const std::wstring in = to_wide(path);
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
    throw Error(error_message(GetLastError()));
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

namespace {

// UTF-16 to UTF-8 that never fails: a surrogate without its partner is written in its own
// three-byte form instead of being replaced, so the argument stays distinguishable.
std::string to_wtf8(const wchar_t* text, std::size_t size)
{
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        std::uint32_t c = static_cast<std::uint16_t>(text[i]);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < size) {
            const std::uint32_t low = static_cast<std::uint16_t>(text[i + 1]);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace

std::vector<std::string> program_arguments(int argc, char** argv)
{
    std::vector<std::string> words;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide != nullptr && count == argc) {
        for (int i = 0; i < count; ++i) {
            words.push_back(to_wtf8(wide[i], wcslen(wide[i])));
        }
    }
    LocalFree(wide);
    if (words.empty() && argc > 0) {
        // The runtime split the line differently; its own words, from the ANSI code page, are the
        // best left.
        for (int i = 0; i < argc; ++i) {
            const int n = MultiByteToWideChar(CP_ACP, 0, argv[i], -1, nullptr, 0);
            std::wstring w(n > 0 ? static_cast<std::size_t>(n) : 1, L'\0');
            MultiByteToWideChar(CP_ACP, 0, argv[i], -1, w.data(), n);
            words.push_back(to_wtf8(w.c_str(), wcslen(w.c_str())));
        }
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
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                       | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    std::wstring message = n > 0 && text != nullptr ? std::wstring(text, n) : std::wstring();
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ')) {
        message.pop_back();
    }
    if (message.empty()) {
        return "Unknown error " + std::to_string(code);
    }
    // No throwing conversion here: this text is what the throwing paths themselves report.
    const int len = WideCharToMultiByte(CP_UTF8, 0, message.data(), static_cast<int>(message.size()), nullptr, 0,
                                        nullptr, nullptr);
    std::string out(static_cast<std::size_t>(len > 0 ? len : 0), '\0');
    if (len > 0) {
        WideCharToMultiByte(CP_UTF8, 0, message.data(), static_cast<int>(message.size()), out.data(), len, nullptr,
                            nullptr);
    }
    return out;
}

} // namespace platform
