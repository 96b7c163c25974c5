#pragma once

#include <string>

/// One way of writing out the characters that print as nothing or act on the text around them, for the
/// console and the window alike, so that a path reads the same in both: "\n", "\r", "\t" and "\0"; "\x1b" for
/// the other C0 controls, DEL and the C1 controls (U+0080 to U+009F); "\u202e" for the format characters (a
/// byte-order mark, zero-width and direction-changing characters) and the line and paragraph separators,
/// "\U000e0001" above U+FFFF. Hexadecimal digits are lowercase.
namespace spelling
{

/// How the character `c` is written out; empty for a character that shows as itself.
std::string spelt(char32_t c);

/// The UTF-8 text with every such character written out; a byte that begins no valid UTF-8 sequence is
/// written as "\xNN" too, so that a stray byte of a C1 control never reaches a terminal.
std::string printable(const std::string& text);

/// printable() for a text of several lines: each line is written out, and the line ends ("\n") between them
/// stay, so that a usage text or a system's message of several lines keeps its shape.
std::string printable_lines(const std::string& text);

} // namespace spelling
