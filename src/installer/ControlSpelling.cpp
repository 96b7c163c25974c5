/*
 * Writes out invisible and control characters in an escaped form. printable decodes the UTF-8 text
 * one sequence at a time and asks spelt how each code point is written. Where spelt returns empty,
 * printable copies the original bytes; hex builds every numeric escape. printable_lines splits on
 * '\n' first so that real line ends survive.
 */
#include "installer/ControlSpelling.h"

#include "platform/Utf8.h"

#include <cstddef>

namespace spelling
{

namespace
{

    /// The format characters (general category Cf) and the line and paragraph separators, Unicode 15.
    struct Range {
        char32_t first;
        char32_t last;
    };
    constexpr Range k_invisible[] = {
        { 0x00AD, 0x00AD },   { 0x0600, 0x0605 },   { 0x061C, 0x061C },   { 0x06DD, 0x06DD },   { 0x070F, 0x070F },
        { 0x0890, 0x0891 },   { 0x08E2, 0x08E2 },   { 0x180E, 0x180E },   { 0x200B, 0x200F },   { 0x2028, 0x202E },
        { 0x2060, 0x2064 },   { 0x2066, 0x206F },   { 0xFEFF, 0xFEFF },   { 0xFFF9, 0xFFFB },   { 0x110BD, 0x110BD },
        { 0x110CD, 0x110CD }, { 0x13430, 0x1343F }, { 0x1BCA0, 0x1BCA3 }, { 0x1D173, 0x1D17A }, { 0xE0001, 0xE0001 },
        { 0xE0020, 0xE007F },
    };

    bool invisible(char32_t c)
    {
        for (const Range& range : k_invisible) {
            if (c >= range.first && c <= range.last) {
                return true;
            }
        }
        return false;
    }

    std::string hex(const char* prefix, char32_t value, int digits)
    {
        static const char k_digits[] = "0123456789abcdef";
        std::string out = prefix;
        for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
            out += k_digits[(value >> shift) & 0xF];
        }
        return out;
    }

} // namespace

std::string spelt(char32_t c)
{
    // The four named escapes come first, so U+000A becomes "\n" rather than "\x0a".
    switch (c) {
    case U'\n':
        return "\\n";
    case U'\r':
        return "\\r";
    case U'\t':
        return "\\t";
    case 0:
        return "\\0";
    default:
        break;
    }
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
        return hex("\\x", c, 2);
    }
    if (invisible(c)) {
        // Eight digits are used above U+FFFF: for example, U+E0001 gives "\U000e0001".
        return c > 0xFFFF ? hex("\\U", c, 8) : hex("\\u", c, 4);
    }
    return std::string();
}

std::string printable(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const platform::Utf8Char c = platform::read_utf8(text, at);
        if (!c.valid) {
            // Only the first byte is spelt and skipped, so the bytes after it are read again as a
            // possible sequence start.
            out += hex("\\x", static_cast<unsigned char>(text[at]), 2);
            ++at;
            continue;
        }
        const std::string written = spelt(c.code_point);
        if (written.empty()) {
            out.append(text, at, c.length);
        } else {
            out += written;
        }
        at += c.length;
    }
    return out;
}

std::string printable_lines(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = text.find('\n', at);
        // At the last line end is npos, so end - at wraps and substr takes the rest. A text ending
        // in '\n' therefore adds an empty last line, and "a\n" comes back as "a\n".
        out += printable(text.substr(at, end - at));
        if (end == std::string::npos) {
            return out;
        }
        out += '\n';
        at = end + 1;
    }
}

} // namespace spelling
