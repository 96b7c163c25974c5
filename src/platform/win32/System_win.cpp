#include "platform/System.h"

#include "platform/Error.h"
#include "platform/win32/Utf16.h"

#include <windows.h>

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

bool has_display()
{
    // Qt's Windows platform starts in every session, whether its desktop is on a screen or not.
    return true;
}

} // namespace platform
