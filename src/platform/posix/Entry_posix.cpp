#include "platform/Entry.h"

#include "platform/Error.h"
#include "platform/HostPath.h"
#include "platform/System.h"
#include "platform/WinPath.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace platform {

Entry examine(const std::string& path)
{
    const std::string host = host_path(path);
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0) {
        const int err = errno;
        if (err == ENOENT) {
            return {};
        }
        throw Error(error_text(err) + ": " + host);
    }
    Entry entry;
    if (S_ISREG(st.st_mode)) {
        entry.kind = EntryKind::File;
    } else if (S_ISDIR(st.st_mode)) {
        entry.kind = EntryKind::Folder;
        entry.volume = static_cast<std::uint64_t>(st.st_dev);
        entry.index = static_cast<std::uint64_t>(st.st_ino);
    } else {
        entry.kind = EntryKind::Other;
    }
    return entry;
}

std::string resolved_path(const std::string& path)
{
    // Cut whole components off the end until the rest exists; the system resolves that part,
    // and ".." after a link goes to the link target's parent, as the later commands would.
    std::string head = host_path(path);
    std::string tail;
    for (;;) {
        std::unique_ptr<char, decltype(&std::free)> real(::realpath(head.empty() ? "." : head.c_str(), nullptr),
                                                        &std::free);
        if (real) {
            std::string out = winpath::to_backslashes(real.get());
            return tail.empty() ? out : winpath::normalize(winpath::join(out, tail));
        }
        const int err = errno;
        if (err != ENOENT && err != ENOTDIR) {
            throw Error(error_text(err) + ": " + head);
        }
        while (head.size() > 1 && head.back() == '/') {
            head.pop_back();
        }
        const auto slash = head.rfind('/');
        if (slash == std::string::npos) {
            tail = tail.empty() ? head : head + '\\' + tail;
            head.clear();
            continue;
        }
        if (slash == 0 && head.size() == 1) {
            throw Error(error_text(err) + ": " + path);
        }
        const std::string last = head.substr(slash + 1);
        tail = tail.empty() ? last : last + '\\' + tail;
        head.erase(slash == 0 ? 1 : slash);
    }
}

} // namespace platform
