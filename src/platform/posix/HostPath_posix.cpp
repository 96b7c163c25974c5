#include "platform/HostPath.h"

#include "platform/WinPath.h"

namespace platform {

std::string host_path(const std::string& windows_form)
{
    std::string p = winpath::to_slashes(windows_form);
    if (p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'))) {
        p = p.substr(2);
        if (p.empty() || p.front() != '/') {
            p.insert(p.begin(), '/');
        }
    }
    return p;
}

} // namespace platform
