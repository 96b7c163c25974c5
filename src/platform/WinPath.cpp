#include "platform/WinPath.h"

#include <algorithm>
#include <vector>

namespace winpath
{
namespace
{

    bool is_sep(char c)
    {
        return c == '\\' || c == '/';
    }

    bool is_bare_drive(const std::string& s)
    {
        return s.size() == 2 && s[1] == ':';
    }

} // namespace

std::string join(const std::string& first, const std::string& second)
{
    if (first.empty() || is_bare_drive(first) || is_sep(first.back())) {
        return first + second;
    }
    return first + '\\' + second;
}

std::pair<std::string, std::string> split_drive(const std::string& path)
{
    if (path.size() >= 2) {
        const std::string p = to_backslashes(path);
        if (p.compare(0, 2, "\\\\") == 0 && (p.size() < 3 || p[2] != '\\')) {
            const auto server_end = p.find('\\', 2);
            if (server_end == std::string::npos) {
                return { "", path };
            }
            const auto share_end = std::min(p.find('\\', server_end + 1), p.size());
            // Without a share name ("\\server", "\\server\", "\\server\\x") there is no share prefix at all.
            if (share_end == server_end + 1) {
                return { "", path };
            }
            return { path.substr(0, share_end), path.substr(share_end) };
        }
        if (p[1] == ':') {
            return { path.substr(0, 2), path.substr(2) };
        }
    }
    return { "", path };
}

bool is_absolute(const std::string& path)
{
    const std::string rest = split_drive(path).second;
    return !rest.empty() && is_sep(rest.front());
}

std::string normalize(const std::string& path)
{
    auto [prefix, rest] = split_drive(to_backslashes(path));
    std::string root;
    if (prefix.empty() && rest.compare(0, 2, "\\\\") == 0) {
        // A network path whose share prefix is incomplete: collapsing its opening pair would turn it
        // into a folder of the current drive.
        root = "\\\\";
    } else if (!rest.empty() && rest.front() == '\\') {
        root = "\\";
    } else if (prefix.empty() && rest.empty()) {
        return ".";
    }

    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i <= rest.size()) {
        const auto end = std::min(rest.find('\\', i), rest.size());
        std::string part = rest.substr(i, end - i);
        i = end + 1;
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
                continue;
            }
            if (!root.empty()) {
                continue; // ".." at a root stays at the root
            }
        }
        parts.push_back(std::move(part));
    }

    std::string joined;
    for (const std::string& part : parts) {
        joined += (joined.empty() ? "" : "\\") + part;
    }
    std::string out = prefix + root + joined;
    // A first part that reads as a drive ("x\..\C:\y" would give "C:\y") changes what the result
    // means when it is read again; a "." part in front keeps its meaning, and the next pass keeps
    // the ".". A network root is left alone: its first two parts become the share prefix they name.
    if (root != "\\\\" && !parts.empty() && split_drive(out).first != prefix) {
        out = prefix + root + ".\\" + joined;
    }
    return out.empty() ? "." : out;
}

std::string folder_of(const std::string& path)
{
    auto [drive, rest] = split_drive(path);
    auto cut = rest.size();
    while (cut > 0 && !is_sep(rest[cut - 1])) {
        --cut;
    }
    std::string head = rest.substr(0, cut);
    const bool all_seps = std::all_of(head.begin(), head.end(), is_sep);
    if (!all_seps) {
        while (!head.empty() && is_sep(head.back())) {
            head.pop_back();
        }
    }
    return drive + head;
}

std::string base_name(const std::string& path, const char* separators)
{
    const auto last = path.find_last_not_of(separators);
    if (last == std::string::npos) {
        return {};
    }
    const auto sep = path.find_last_of(separators, last);
    return sep == std::string::npos ? path.substr(0, last + 1) : path.substr(sep + 1, last - sep);
}

std::string to_backslashes(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::string to_slashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

} // namespace winpath
