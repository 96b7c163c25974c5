#include "platform/TargetTree.h"

#include "platform/Error.h"
#include "platform/HostPath.h"
#include "platform/System.h"
#include "platform/WinPath.h"

#include <algorithm>
#include <optional>

namespace platform
{
namespace
{

    /// The character as the comparison of paths sees it: either separator is "\\".
    char folded(char c, bool ignore_case)
    {
        if (c == '/') {
            return '\\';
        }
        return ignore_case && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }

    /// True when `text` begins with `prefix`.
    bool starts_with(const std::string& text, const std::string& prefix, bool ignore_case)
    {
        if (text.size() < prefix.size()) {
            return false;
        }
        // A drive letter names the same drive in either case, on every host.
        const std::size_t drive = prefix.size() >= 2 && prefix[1] == ':' ? 1 : 0;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            const bool fold = ignore_case || i < drive;
            if (folded(text[i], fold) != folded(prefix[i], fold)) {
                return false;
            }
        }
        return true;
    }

    /// Where `full` (normalised) lies below `base`; nothing when it lies elsewhere.
    std::optional<std::string> rest_below(const std::string& base, const std::string& full, bool ignore_case)
    {
        if (!starts_with(full, base, ignore_case)) {
            return std::nullopt;
        }
        if (full.size() == base.size()) {
            return std::string();
        }
        // A root such as "C:\" keeps its separator after normalising; any other root needs one after it.
        if (base.back() == '\\') {
            return full.substr(base.size());
        }
        if (full[base.size()] != '\\' && full[base.size()] != '/') {
            return std::nullopt;
        }
        return full.substr(base.size() + 1);
    }

    /// The names of a path below its folder, when the text is already plain: "\" between names, no empty,
    /// "." or ".." name, nothing to normalise. The worker builds every path so, from the root's own text.
    bool plain_names(const std::string& rest, std::vector<std::string>& names)
    {
        if (rest.find('/') != std::string::npos) {
            return false;
        }
        std::size_t i = 0;
        while (i < rest.size()) {
            const auto end = std::min(rest.find('\\', i), rest.size());
            const std::size_t n = end - i;
            const bool last = end >= rest.size() - 1;
            if ((n == 0 && !last) || (n == 1 && rest[i] == '.') || (n == 2 && rest[i] == '.' && rest[i + 1] == '.')) {
                return false;
            }
            if (n > 0) {
                names.push_back(rest.substr(i, n));
            }
            i = end + 1;
        }
        return true;
    }

} // namespace

std::string TargetTree::absolute(const std::string& path)
{
    return winpath::is_absolute(path) ? winpath::normalize(path) : winpath::normalize(full_path(path));
}

TargetTree::Place TargetTree::place(const std::string& root, const std::string& path, bool ignore_case)
{
    if (root.find('\0') != std::string::npos) {
        throw Error("The path holds a NUL character", host_path(root.substr(0, root.find('\0'))));
    }
    return place_below(absolute(root), path, ignore_case);
}

TargetTree::Place TargetTree::place_below(const std::string& base, const std::string& path, bool ignore_case)
{
    if (path.find('\0') != std::string::npos) {
        throw Error("The path holds a NUL character", host_path(path.substr(0, path.find('\0'))));
    }
    Place out;
    out.names_folder = !path.empty() && (path.back() == '\\' || path.back() == '/');
    if (const auto rest = rest_below(base, path, ignore_case); rest && plain_names(*rest, out.names)) {
        return out;
    }
    out.names.clear();
    const auto rest = rest_below(base, absolute(path), ignore_case);
    if (!rest) {
        throw Error("The path lies outside the target folder " + host_path(base), host_path(path));
    }
    plain_names(*rest, out.names);
    return out;
}

} // namespace platform
