// Placeholder: replaced by the real implementation.
#include "platform/FileSystem.h"

#include "platform/Error.h"

#include <unistd.h>

namespace platform {

PathKind path_kind(const std::string&) { return PathKind::None; }
std::vector<std::string> list_folder(const std::string&) { throw Error("not implemented"); }
void create_folders(const std::string&) { throw Error("not implemented"); }
void copy_file(const std::string&, const std::string&) { throw Error("not implemented"); }
std::string current_folder()
{
    char buf[4096];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

} // namespace platform
