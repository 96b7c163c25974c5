/*
 * Converts text between UTF-8 and the UTF-16 that Windows calls take, in two strictness levels.
 * The strict converters ask the system twice, once for the output length and once to fill a buffer
 * of exactly that length, and they throw on any malformed input. The "shown" and "kept" variants
 * never reject a text. The path and entry-name wrappers catch the strict failure and throw it
 * again with the offending path, so the error names what could not be converted.
 */
#include "platform/win32/Utf16.h"

#include "platform/Error.h"
#include "platform/System.h"
#include "platform/Utf8.h"
#include "platform/WinPath.h"

#include <windows.h>

#include <climits>

namespace platform::win32
{

std::wstring to_wide(const std::string& utf8)
{
    // An input of length zero makes MultiByteToWideChar fail, so empty text returns here instead
    // of throwing.
    if (utf8.empty()) {
        return {};
    }
    // The length parameter is an int, and a longer text would wrap when cast.
    if (utf8.size() > INT_MAX) {
        throw Error(error_message(ERROR_INVALID_PARAMETER));
    }
    const int in_len = static_cast<int>(utf8.size());
    // The first call passes no buffer and gets back the needed count of UTF-16 units.
    // MB_ERR_INVALID_CHARS turns any malformed sequence into a failure instead of a replacement.
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), in_len, nullptr, 0);
    if (n <= 0) {
        throw Error(error_message(GetLastError()));
    }
    // Because the length is given explicitly, the result carries no terminator, so n units fill
    // the string exactly.
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), in_len, out.data(), n);
    return out;
}

std::wstring to_wide_path(const std::string& path)
{
    try {
        return to_wide(path);
    } catch (const Error& e) {
        // The cause is kept and the path is attached, so the error names the path that would not
        // convert.
        throw Error(e.cause(), path);
    }
}

std::wstring to_wide_shown(const std::string& utf8)
{
    std::wstring out;
    for (std::size_t at = 0; at < utf8.size();) {
        // The size argument is an int: a larger text goes in pieces, each cut before a sequence starts.
        std::size_t len = utf8.size() - at;
        if (len > INT_MAX) {
            len = INT_MAX;
            // The byte at at + len would start the next piece. While it is a continuation byte,
            // the cut moves back so that no sequence is split between two calls.
            while (len > 1 && continues_utf8(utf8[at + len])) {
                --len;
            }
        }
        const int in_len = static_cast<int>(len);
        // With flags 0, malformed bytes become U+FFFD instead of failing the call.
        const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data() + at, in_len, nullptr, 0);
        // A piece the system still refuses adds nothing, and the loop moves on past it.
        if (n > 0) {
            const std::size_t old = out.size();
            out.resize(old + static_cast<std::size_t>(n));
            MultiByteToWideChar(CP_UTF8, 0, utf8.data() + at, in_len, out.data() + old, n);
        }
        at += len;
    }
    return out;
}

std::string to_utf8(const std::wstring& utf16)
{
    if (utf16.empty()) {
        return {};
    }
    if (utf16.size() > INT_MAX) {
        throw Error(error_message(ERROR_INVALID_PARAMETER));
    }
    const int in_len = static_cast<int>(utf16.size());
    const int n
        = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), in_len, nullptr, 0, nullptr, nullptr);
    if (n <= 0) {
        throw Error(error_message(GetLastError()));
    }
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), in_len, out.data(), n, nullptr, nullptr);
    return out;
}

std::string to_utf8_shown(const std::wstring& utf16)
{
    // wchar_t is 16 bits on Windows, so copying unit by unit into a u16string keeps every code
    // unit unchanged.
    return utf16_to_utf8(std::u16string(utf16.begin(), utf16.end()), LoneSurrogate::Replace);
}

std::string to_utf8_kept(const std::wstring& utf16)
{
    return utf16_to_utf8(std::u16string(utf16.begin(), utf16.end()), LoneSurrogate::Keep);
}

std::string entry_name(const wchar_t* name, const std::string& folder)
{
    const std::wstring wide(name);
    try {
        return to_utf8(wide);
    } catch (const Error& e) {
        // The lone surrogate keeps its own form in the joined name, so two entries that differ
        // only there are still told apart in the message.
        throw Error(e.cause(), winpath::join(folder, to_utf8_kept(wide)));
    }
}

std::string error_message(unsigned long code)
{
    // Windows error codes fit in an int, which is what error_text takes.
    return error_text(static_cast<int>(code));
}

} // namespace platform::win32
