/*
 * Gives back the Windows-form path unchanged on this platform.
 */
#include "platform/HostPath.h"

namespace platform
{

std::string host_path(const std::string& windows_form)
{
    return windows_form;
}

} // namespace platform
