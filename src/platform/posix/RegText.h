#pragma once

#include "platform/Registry.h"

#include <cstdint>
#include <string>
#include <vector>

// The registry stand-in's file: the text of a .reg export, held so that whatever this program
// does not change is written back as it was read.
namespace platform::regtext
{

/// One value line (with its continuation lines) of a key's section, or a line that is no value.
struct Entry {
    std::string name; ///< unescaped value name; "" is the default value "@"
    RegType type = RegType::Other;
    std::string text; ///< the data of a String
    std::uint32_t dword = 0; ///< the data of a DWord
    std::vector<std::string> lines; ///< the lines as read; empty for a value set by this program
    bool is_value = true; ///< false: a blank line, a comment or a line that is not understood
    /// Hex data whose last line asks for more with a "\" but has no more bytes after it: reg import
    /// would take the next line that is neither blank nor a comment into it.
    bool open_ended = false;
};

struct Section {
    std::string path; ///< the key's full name, as between the brackets
    std::string head; ///< the section's first line as read; empty for a key made by this program
    std::vector<Entry> entries; ///< every line after the head as read, blank lines included
};

struct Hive {
    std::vector<std::string> preamble; ///< lines before the first section, but the header
    std::vector<Section> sections;
};

/// Whether the bytes read as a registry export: nothing at all, or a first line that is the header
/// of one ("Windows Registry Editor Version 5.00" or "REGEDIT4"), in either encoding that parse reads.
bool is_export(const std::string& bytes);

/// Reads a hive file: UTF-16LE with a byte-order mark, or UTF-8 as earlier versions wrote it.
Hive parse(const std::string& bytes);

/// The hive as Windows writes a .reg export: UTF-16LE with a byte-order mark and CRLF line ends.
std::string serialise(const Hive& hive);

/// Names of keys and values compare without regard to case, as on Windows.
bool same_name(const std::string& a, const std::string& b);

Section* find_section(Hive& hive, const std::string& path);

/// The value of that name in the section, or null.
const Entry* find_value(const Section& section, const std::string& name);

/// Adds the key and every missing key above it (the hive's root excluded), at the end of the file but
/// above keys that end in an open hex value; true when it added any.
bool ensure_section(Hive& hive, const std::string& path, const std::string& root);

/// Replaces the value of the same name in its place, or adds it below the section's last value but
/// above open hex values.
void set_value(Section& section, Entry entry);

} // namespace platform::regtext
