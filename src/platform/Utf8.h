#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The program's own UTF-8 code, the same on every host and on both sides of Qt: the strict reading (no overlong
// form, no surrogate, nothing above U+10FFFF) with which it checks text that must be UTF-8 or takes text apart
// character by character, and the writing of UTF-16 as UTF-8 where a lone surrogate is kept or replaced by choice.
// Whole texts are converted elsewhere: the Windows backends hand them to the system and back (win32/Utf16.h), with
// the system's own rules for malformed text, and the Qt side converts with QString (fromUtf8, toUtf8, fromStdString,
// toStdString), after the check here where the text must be UTF-8.
namespace platform
{

/// Appends one code point in UTF-8. A lone surrogate is written in its own three-byte form, which
/// keeps it distinguishable where the text it came from must survive the round trip.
void append_utf8(std::string& out, std::uint32_t cp);

/// One character read from UTF-8 text, strictly: no overlong form, no surrogate, nothing above U+10FFFF.
struct Utf8Char {
    std::uint32_t code_point = 0; ///< the character, when valid
    /// The bytes taken: the character's, or else the longest start of a valid sequence there (at least one
    /// byte), so that reading on after it resumes at the byte that broke the sequence.
    std::size_t length = 1;
    bool valid = false;
    bool cut_short = false; ///< not valid only because the text ends inside the sequence
};

/// The character that begins at byte `at` of the `size` bytes of `text` (`at` < `size`).
Utf8Char read_utf8(const char* text, std::size_t size, std::size_t at);

inline Utf8Char read_utf8(const std::string& text, std::size_t at)
{
    return read_utf8(text.data(), text.size(), at);
}

/// The position of the first byte that begins no valid character, or std::string::npos when the whole
/// text is UTF-8 by read_utf8's rules.
std::size_t first_invalid_utf8(const char* text, std::size_t size);

inline bool is_utf8(const std::string& text)
{
    return first_invalid_utf8(text.data(), text.size()) == std::string::npos;
}

/// Whether the byte continues a sequence rather than beginning one: no text may be cut before it.
inline bool continues_utf8(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

/// What utf16_to_utf8 writes for a surrogate without its partner.
enum class LoneSurrogate {
    Keep, ///< its own three-byte form, so that the text stays distinguishable (and no UTF-8 check accepts it)
    Replace, ///< U+FFFD
};

/// UTF-16 code units as UTF-8; surrogate pairs become one character.
std::string utf16_to_utf8(const std::u16string& units, LoneSurrogate lone);

} // namespace platform
