#pragma once

#include <string>

namespace platform::posix
{

/// Creates the host folder and every missing folder above it as the user's own (0700), as the folders of the
/// user's config are; not platform::create_folders, which makes folders for everyone to read. Throws
/// platform::Error naming the part that cannot be made, or that is there but no folder.
void make_private_folders(const std::string& folder);

} // namespace platform::posix
