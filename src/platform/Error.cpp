#include "platform/Error.h"

#include "platform/System.h"

namespace platform
{

void fail(int code, const std::string& path)
{
    throw Error(error_text(code), path);
}

std::string cause_of(const std::exception& e)
{
    const auto* error = dynamic_cast<const Error*>(&e);
    return error != nullptr ? error->cause() : std::string(e.what());
}

} // namespace platform
