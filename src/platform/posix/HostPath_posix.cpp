#include "platform/HostPath.h"

#include "platform/WinPath.h"

namespace platform
{
namespace
{

    bool is_sep(char c)
    {
        return c == '\\' || c == '/';
    }

    /// True when a part of the path is "." or "..".
    bool has_dot_part(const std::string& path)
    {
        for (std::size_t i = 0; i < path.size(); ++i) {
            if (path[i] != '.' || (i > 0 && !is_sep(path[i - 1]))) {
                continue;
            }
            const std::size_t end = i + 1 < path.size() && path[i + 1] == '.' ? i + 2 : i + 1;
            if (end == path.size() || is_sep(path[end])) {
                return true;
            }
        }
        return false;
    }

} // namespace

std::string host_path(const std::string& windows_form)
{
    // Windows takes "." and ".." off the text before a file system sees it (GetFullPathNameW), so "a\link\.." is
    // "a" there, whatever "link" leads to. The kernel here would go through the link first and reach its target's
    // parent: one text, two folders, and a removal and a copy that act on different ones.
    std::string p = windows_form;
    if (has_dot_part(p)) {
        const bool names_folder = is_sep(p.back());
        p = winpath::normalize(p);
        // Like GetFullPathNameW, a trailing separator stays: the path still names a folder only.
        if (names_folder && !is_sep(p.back())) {
            p += '\\';
        }
    }
    p = winpath::to_slashes(std::move(p));
    if (p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'))) {
        p = p.substr(2);
        if (p.empty() || p.front() != '/') {
            p.insert(p.begin(), '/');
        }
    }
    return p;
}

} // namespace platform
