/*
 * Writes code points as UTF-8, reads UTF-8 strictly one character at a time, and converts UTF-16
 * to UTF-8. first_invalid_utf8 walks read_utf8 across a text, while utf16_to_utf8 joins surrogate
 * pairs before handing each code point to append_utf8.
 */
#include "platform/Utf8.h"

namespace platform
{

void append_utf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // Each branch writes the shortest form. For example, U+00E9 gives 0xC0|3 = C3, then
        // 0x80|0x29 = A9.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

Utf8Char read_utf8(const char* text, std::size_t size, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    Utf8Char c;
    if (lead < 0x80) {
        c.code_point = lead;
        c.valid = true;
        return c;
    }
    // The range of the second byte shuts out the overlong forms (E0, F0), the surrogates (ED) and
    // everything above U+10FFFF (F4); every later byte is a plain continuation byte.
    std::size_t extra = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        c.code_point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        c.code_point = lead & 0x0F;
        // A second byte below A0 after E0 would encode a value that fits in two bytes. Capping ED
        // at 9F refuses U+D800 to U+DFFF.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        c.code_point = lead & 0x07;
        // F0 needs 90 or more, since anything lower fits in three bytes. F4 stops at 8F, which
        // keeps the value at or below U+10FFFF.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return c; // a continuation byte, C0, C1 or F5 to FF: no sequence begins with it
    }
    // length grows only as each byte is accepted. For E2 82 41, the result is invalid with length
    // 2, so reading resumes at 41.
    for (std::size_t k = 1; k <= extra; ++k) {
        if (at + k >= size) {
            c.cut_short = true;
            return c;
        }
        const unsigned char next = byte(at + k);
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) {
            return c;
        }
        c.code_point = (c.code_point << 6) | (next & 0x3F);
        c.length = k + 1;
    }
    c.valid = true;
    return c;
}

std::size_t first_invalid_utf8(const char* text, std::size_t size)
{
    for (std::size_t at = 0; at < size;) {
        const Utf8Char c = read_utf8(text, size, at);
        if (!c.valid) {
            return at;
        }
        // length is at least 1, so the walk always advances.
        at += c.length;
    }
    return std::string::npos;
}

std::string utf16_to_utf8(const std::u16string& units, LoneSurrogate lone)
{
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        std::uint32_t cp = units[i];
        const bool high = cp >= 0xD800 && cp < 0xDC00;
        // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000 && lone == LoneSurrogate::Replace) {
            cp = 0xFFFD;
        }
        append_utf8(out, cp);
    }
    return out;
}

} // namespace platform
