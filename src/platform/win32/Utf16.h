#pragma once

#include <string>

// The one place where the Windows backends convert between our UTF-8 text and the system's UTF-16.
namespace platform::win32
{

/// UTF-8 to UTF-16 (MultiByteToWideChar); throws platform::Error on malformed input.
std::wstring to_wide(const std::string& utf8);

/// to_wide for a path: text that is no UTF-8 is an error that names it.
std::wstring to_wide_path(const std::string& path);

/// UTF-8 to UTF-16 for text that is only shown: malformed bytes become U+FFFD instead of failing.
std::wstring to_wide_shown(const std::string& utf8);

/// UTF-16 to UTF-8 (WideCharToMultiByte); throws platform::Error on malformed input.
std::string to_utf8(const std::wstring& utf16);

/// UTF-16 to UTF-8 for text that is only shown: a lone surrogate becomes U+FFFD instead of failing. Never throws
/// (but for memory), so the system's descriptions of failures can come through here.
std::string to_utf8_shown(const std::wstring& utf16);

/// UTF-16 to UTF-8 that never fails: a lone surrogate keeps its own three-byte form (which no UTF-8 check
/// accepts), so that two different texts stay two different texts.
std::string to_utf8_kept(const std::wstring& utf16);

/// to_utf8 for the name of an entry that the system lists in `folder`: a name that is no UTF-16 (a lone
/// surrogate, which NTFS allows) is an error that names the entry, the surrogate in its own three-byte form.
std::string entry_name(const wchar_t* name, const std::string& folder);

/// error_text for a GetLastError code: "[WinError 2] The system cannot find the file specified."
std::string error_message(unsigned long code);

} // namespace platform::win32
