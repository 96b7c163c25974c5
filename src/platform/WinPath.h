#pragma once

#include <string>

/// Path text in Windows form: the rules the installer applies to paths on every host.
namespace winpath
{

/// Joins two parts: a "\" goes between them unless the first is empty, is a bare
/// drive ("C:") or already ends with "\" or "/".
std::string join(const std::string& first, const std::string& second);

template <typename... Rest>
std::string join(const std::string& first, const std::string& second, const Rest&... rest)
{
    return join(join(first, second), rest...);
}

/// Separators become "\", runs collapse (a leading "\\" network prefix stays), "." and ".."
/// are resolved lexically (".." right after a root is dropped), a trailing separator goes
/// unless it is the root's own. An empty or fully cancelled relative path gives ".". The result
/// normalises to itself, and a relative path stays relative: when its first part looks like a
/// drive ("C:x") it keeps a leading ".\".
std::string normalize(const std::string& path);

/// Splits off the drive part: "C:" or a share prefix "\\server\share" with both names present.
std::pair<std::string, std::string> split_drive(const std::string& path);

/// True when what follows the drive part begins with "\" or "/".
bool is_absolute(const std::string& path);

/// The folder part of a path: everything before the file name, without trailing
/// separators unless only a drive or share root would remain, which keeps its "\".
std::string folder_of(const std::string& path);

/// The last name of a path: what follows its last separator once trailing separators are taken off, so
/// "C:\a\b" and "C:\a\b\" both give "b", and separators alone give "". `separators` are "\" and "/" for
/// Windows-form text; a POSIX host's own path passes "/" alone, since "\" is part of a name there.
std::string base_name(const std::string& path, const char* separators = "\\/");

/// Every "/" turned into "\".
std::string to_backslashes(std::string path);

/// Every "\" turned into "/".
std::string to_slashes(std::string path);

} // namespace winpath
