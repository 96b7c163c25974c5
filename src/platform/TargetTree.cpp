#include "platform/TargetTree.h"

#include "platform/Error.h"
#include "platform/HostPath.h"
#include "platform/System.h"
#include "platform/WinPath.h"

#include <algorithm>

namespace platform {
namespace {

    bool same_text(const std::string& a, const std::string& b, bool ignore_case)
    {
        if (a.size() != b.size()) {
            return false;
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            char x = a[i];
            char y = b[i];
            if (ignore_case) {
                x = (x >= 'a' && x <= 'z') ? static_cast<char>(x - 'a' + 'A') : x;
                y = (y >= 'a' && y <= 'z') ? static_cast<char>(y - 'a' + 'A') : y;
            }
            if (x != y) {
                return false;
            }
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
    if (path.find('\0') != std::string::npos || root.find('\0') != std::string::npos) {
        throw Error("The path holds a NUL character: " + host_path(path.substr(0, path.find('\0'))));
    }
    const std::string base = absolute(root);
    const std::string full = absolute(path);
    // A root such as "C:\" keeps its separator after normalising; any other root needs one after it.
    const bool base_is_root = !base.empty() && base.back() == '\\';
    std::string rest;
    if (same_text(full, base, ignore_case)) {
        rest.clear();
    } else if (full.size() > base.size() && same_text(full.substr(0, base.size()), base, ignore_case)
               && (base_is_root || full[base.size()] == '\\')) {
        rest = full.substr(base.size() + (base_is_root ? 0 : 1));
    } else {
        throw Error("The path lies outside the target folder " + host_path(base) + ": " + host_path(path));
    }

    Place out;
    for (std::size_t i = 0; i < rest.size();) {
        const auto end = std::min(rest.find('\\', i), rest.size());
        out.names.push_back(rest.substr(i, end - i));
        i = end + 1;
    }
    out.names_folder = !path.empty() && (path.back() == '\\' || path.back() == '/');
    return out;
}

} // namespace platform
