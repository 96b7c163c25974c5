#include "platform/posix/ErrnoMessage_posix.h"

#include <cstring>

namespace platform::posix
{
namespace
{

    // strerror_r comes in two forms, and the C library's headers pick one. The GNU one returns the message, which
    // may be a string of the library's own rather than the buffer; the XSI one returns 0 and fills the buffer, or an
    // error number when it cannot.
    [[maybe_unused]] const char* message_of(const char* gnu_result, const char*)
    {
        return gnu_result;
    }

    [[maybe_unused]] const char* message_of(int xsi_result, const char* buffer)
    {
        return xsi_result == 0 ? buffer : nullptr;
    }

} // namespace

std::string errno_message(int code)
{
    char buffer[256] = {};
    const char* message = message_of(::strerror_r(code, buffer, sizeof buffer), buffer);
    if (message == nullptr || *message == '\0') {
        // How glibc's strerror words a code it does not know.
        return "Unknown error " + std::to_string(code);
    }
    return message;
}

} // namespace platform::posix
