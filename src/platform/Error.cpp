/*
 * Turns system failures into platform::Error exceptions that name the path. It also gives back the
 * text or cause of any std::exception, so platform and standard errors print alike.
 */
#include "platform/Error.h"

#include "platform/System.h"

namespace platform
{

void fail(int code, const std::string& path)
{
    throw Error(error_text(code), path);
}

void fail_not_regular(const std::string& path)
{
    throw Error("Not a regular file", path);
}

void fail_more_than_one_link(const std::string& path)
{
    throw Error("Has more than one link, left as it is", path);
}

std::string cause_of(const std::exception& e)
{
    const auto* error = dynamic_cast<const Error*>(&e);
    return error != nullptr ? error->cause() : std::string(e.what());
}

std::string text_of(const std::exception& e)
{
    const auto* error = dynamic_cast<const Error*>(&e);
    // text() rather than what(), so a NUL inside the message does not cut it short.
    return error != nullptr ? error->text() : std::string(e.what());
}

} // namespace platform
