#include "platform/posix/RegText.h"

#include "platform/Utf8.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

namespace platform::regtext
{

namespace
{

    const char* const kHeader = "Windows Registry Editor Version 5.00";
    const char* const kOldHeader = "REGEDIT4";
    const std::uint32_t kReplacement = 0xFFFD;

    // --- Unicode.

    /// UTF-8 text as UTF-16LE bytes; a byte that begins no valid character becomes U+FFFD.
    std::string to_utf16le(const std::string& text)
    {
        std::string out;
        out.reserve(text.size() * 2);
        const auto unit = [&out](std::uint32_t u) {
            out += static_cast<char>(u & 0xFF);
            out += static_cast<char>(u >> 8);
        };
        for (std::size_t i = 0; i < text.size();) {
            const Utf8Char c = read_utf8(text, i);
            std::uint32_t cp = c.valid ? c.code_point : kReplacement;
            i += c.valid ? c.length : 1;
            if (cp >= 0x10000) {
                cp -= 0x10000;
                unit(0xD800 + (cp >> 10));
                unit(0xDC00 + (cp & 0x3FF));
            } else {
                unit(cp);
            }
        }
        return out;
    }

    /// UTF-16LE bytes from `start` as UTF-8 text; a lone surrogate becomes U+FFFD.
    std::string from_utf16le(const std::string& bytes, std::size_t start = 0)
    {
        std::u16string units;
        units.reserve(bytes.size() / 2);
        for (std::size_t i = start; i + 1 < bytes.size(); i += 2) {
            units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i])
                                           | static_cast<unsigned char>(bytes[i + 1]) << 8);
        }
        return utf16_to_utf8(units, LoneSurrogate::Replace);
    }

    // --- Lines.

    bool is_blank(char c)
    {
        return c == ' ' || c == '\t';
    }

    /// The pieces between the separators: n separators give n + 1 pieces, an empty text none.
    std::vector<std::string> split(const std::string& text, char separator)
    {
        std::vector<std::string> pieces;
        if (text.empty()) {
            return pieces;
        }
        for (std::size_t start = 0;;) {
            const std::size_t end = text.find(separator, start);
            if (end == std::string::npos) {
                pieces.push_back(text.substr(start));
                return pieces;
            }
            pieces.push_back(text.substr(start, end - start));
            start = end + 1;
        }
    }

    /// The lines, each without its line end (LF or CRLF); the last one may have none.
    std::vector<std::string> split_lines(const std::string& text)
    {
        std::vector<std::string> lines = split(text, '\n');
        if (!lines.empty() && lines.back().empty()) {
            lines.pop_back(); // the end of the last line, not a blank line after it
        }
        for (std::string& line : lines) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
        }
        return lines;
    }

    /// "[HKEY_CURRENT_USER\...]": the key's name, or nothing when the line is no section head.
    bool section_path(const std::string& line, std::string& path)
    {
        if (line.empty() || line.front() != '[') {
            return false;
        }
        std::size_t end = line.size();
        while (end > 0 && is_blank(line[end - 1])) {
            --end;
        }
        if (end < 2 || line[end - 1] != ']') {
            return false;
        }
        path = line.substr(1, end - 2);
        return true;
    }

    // --- Values.

    /// A quoted string at `pos` (its opening quote); leaves `pos` after the closing quote. Only \\ and
    /// \" are escapes: any other backslash stands for itself, as in hand-written files ("C:\Windows").
    bool read_quoted(const std::string& line, std::size_t& pos, std::string& out)
    {
        out.clear();
        for (++pos; pos < line.size(); ++pos) {
            const char c = line[pos];
            if (c == '\\' && pos + 1 < line.size() && (line[pos + 1] == '\\' || line[pos + 1] == '"')) {
                out += line[++pos];
            } else if (c == '"') {
                ++pos;
                return true;
            } else {
                out += c;
            }
        }
        return false;
    }

    std::string quote(const std::string& s)
    {
        std::string out = "\"";
        for (char c : s) {
            if (c == '\\' || c == '"') {
                out += '\\';
            }
            out += c;
        }
        return out + "\"";
    }

    bool is_hex_digit(char c)
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }

    /// "hex:" or "hex(N):" data, the only kind that may go on over several lines.
    bool is_hex_data(const std::string& data)
    {
        return data.rfind("hex:", 0) == 0 || data.rfind("hex(", 0) == 0;
    }

    /// The lines that reg import passes over while it looks for the rest of a hex list.
    bool is_skipped_in_hex(const std::string& line)
    {
        const std::size_t first = line.find_first_not_of(" \t");
        return first == std::string::npos || line[first] == ';';
    }

    /// Where the "\" is when hex bytes end in one (blanks may follow it) and so go on on the next line.
    std::size_t backslash_at_end(const std::string& text)
    {
        const std::size_t last = text.find_last_not_of(" \t");
        return last != std::string::npos && text[last] == '\\' ? last : std::string::npos;
    }

    /// A line that goes on with hex bytes: "  00,00,\". A value line or a section is never one.
    bool is_continuation(const std::string& line)
    {
        const std::size_t end = std::min(backslash_at_end(line), line.size());
        bool digits = false;
        for (std::size_t i = 0; i < end; ++i) {
            const char c = line[i];
            if (is_hex_digit(c)) {
                digits = true;
            } else if (!(c == ',' || is_blank(c))) {
                return false;
            }
        }
        return digits;
    }

    /// "61,00,0a,00" as bytes.
    bool parse_hex_bytes(const std::string& list, std::string& bytes)
    {
        bytes.clear();
        for (std::string item : split(list, ',')) {
            while (!item.empty() && is_blank(item.front())) {
                item.erase(0, 1);
            }
            while (!item.empty() && is_blank(item.back())) {
                item.pop_back();
            }
            if (item.empty() || item.size() > 2 || !is_hex_digit(item[0])
                || (item.size() == 2 && !is_hex_digit(item[1]))) {
                return false;
            }
            bytes += static_cast<char>(std::stoi(item, nullptr, 16));
        }
        return true;
    }

    /// The data after "=": a quoted string, dword:XXXXXXXX, a string as hex(1) bytes, or anything else,
    /// which is kept as it stands.
    void classify(const std::string& data, Entry& e)
    {
        e.type = RegType::Other;
        std::size_t pos = 0;
        std::string text;
        std::string bytes;
        if (!data.empty() && data[0] == '"' && read_quoted(data, pos, text) && pos == data.size()) {
            e.type = RegType::String;
            e.text = std::move(text);
        } else if (data.size() == 14 && data.rfind("dword:", 0) == 0) {
            for (std::size_t i = 6; i < data.size(); ++i) {
                if (!is_hex_digit(data[i])) {
                    return;
                }
            }
            e.type = RegType::DWord;
            e.dword = static_cast<std::uint32_t>(std::stoul(data.substr(6), nullptr, 16));
        } else if (data.rfind("hex(1):", 0) == 0 && parse_hex_bytes(data.substr(7), bytes) && bytes.size() % 2 == 0) {
            // reg import stores the bytes as they are, with a terminator added where they have none, and
            // Windows hands them back with one terminator taken off: any NUL before it is the text's own.
            if (bytes.size() >= 2 && bytes[bytes.size() - 1] == '\0' && bytes[bytes.size() - 2] == '\0') {
                bytes.resize(bytes.size() - 2);
            }
            e.type = RegType::String;
            e.text = from_utf16le(bytes);
        }
    }

    std::string format_hex_string(const std::string& text)
    {
        const std::string bytes = to_utf16le(text) + std::string(2, '\0');
        std::string out = "hex(1):";
        char buf[4];
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            std::snprintf(buf, sizeof buf, "%s%02x", i == 0 ? "" : ",", static_cast<unsigned char>(bytes[i]));
            out += buf;
        }
        return out;
    }

    std::string format_value(const Entry& e)
    {
        std::string line = e.name.empty() ? std::string("@") : quote(e.name);
        line += '=';
        if (e.type == RegType::String) {
            // A quoted string cannot hold a line break or a NUL.
            if (e.text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
                line += format_hex_string(e.text);
            } else {
                line += quote(e.text);
            }
        } else {
            char buf[16];
            std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(e.dword));
            line += buf;
        }
        return line;
    }

    /// Reads the value whose first line is lines[i], taking its continuation lines; moves `i` to its
    /// last line. False when the line is no value.
    bool read_value(const std::vector<std::string>& lines, std::size_t& i, Entry& e)
    {
        const std::string& line = lines[i];
        std::size_t pos = 0;
        if (line.empty()) {
            return false;
        }
        if (line[0] == '@') {
            e.name.clear();
            pos = 1;
        } else if (line[0] != '"' || !read_quoted(line, pos, e.name)) {
            return false;
        }
        if (pos >= line.size() || line[pos] != '=') {
            return false;
        }
        std::string data = line.substr(pos + 1);
        e.lines.push_back(line);
        // As reg import reads it: a hex list goes on past blank lines and comments, and the end of the file
        // ends it with what it has. Before any other line it stays open: reg import drops the value and
        // that line with it; here the value is of no known kind and the line stays a line of its own.
        for (std::size_t backslash; is_hex_data(data) && (backslash = backslash_at_end(data)) != std::string::npos;) {
            std::size_t next = i + 1;
            while (next < lines.size() && is_skipped_in_hex(lines[next])) {
                ++next;
            }
            e.open_ended = next == lines.size() || !is_continuation(lines[next]);
            if (next < lines.size() && e.open_ended) {
                break;
            }
            if (e.open_ended) {
                // The bytes end at the comma before the "\"; without one (or without bytes) the list is spoilt
                // for reg import too.
                const std::size_t last = data.find_last_not_of(" \t", backslash - 1);
                if (data[last] == ',') {
                    data.erase(last);
                }
                break;
            }
            data.erase(backslash);
            while (i < next) {
                e.lines.push_back(lines[++i]);
            }
            data += lines[i].substr(lines[i].find_first_not_of(" \t"));
        }
        classify(data, e);
        return true;
    }

} // namespace

bool same_name(const std::string& a, const std::string& b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

namespace
{

    /// The text of a hive file, whichever of its encodings it is in.
    std::string decode(const std::string& bytes)
    {
        if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
            return from_utf16le(bytes, 2);
        }
        return bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? bytes.substr(3) : bytes;
    }

} // namespace

bool is_export(const std::string& bytes)
{
    if (bytes.empty()) {
        return true;
    }
    std::string first = decode(bytes);
    first = first.substr(0, first.find('\n'));
    if (!first.empty() && first.back() == '\r') {
        first.pop_back();
    }
    return first == kHeader || first == kOldHeader;
}

Hive parse(const std::string& bytes)
{
    const std::vector<std::string> lines = split_lines(decode(bytes));

    Hive hive;
    Section* section = nullptr;
    std::size_t i = 0;
    if (!lines.empty() && (lines[0] == kHeader || lines[0] == kOldHeader)) {
        i = 1;
    }
    for (; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        std::string path;
        if (section_path(line, path)) {
            hive.sections.push_back(Section{ path, line, {} });
            section = &hive.sections.back();
            continue;
        }
        if (section == nullptr) {
            hive.preamble.push_back(line);
            continue;
        }
        Entry e;
        if (!read_value(lines, i, e)) {
            e = Entry{};
            e.is_value = false;
            e.lines.push_back(line);
        }
        section->entries.push_back(std::move(e));
    }
    return hive;
}

std::string serialise(const Hive& hive)
{
    std::string text;
    const auto add = [&text](const std::string& line) { text += line + "\r\n"; };
    const std::string blank_line = "\r\n\r\n";
    add(kHeader);
    for (const std::string& line : hive.preamble) {
        add(line);
    }
    for (const Section& s : hive.sections) {
        // What was read goes back line for line; a key of this program's own stands between blank
        // lines, as in an export.
        const bool made_here = s.head.empty();
        if (made_here) {
            if (text.size() < blank_line.size()
                || text.compare(text.size() - blank_line.size(), blank_line.size(), blank_line) != 0) {
                text += "\r\n";
            }
            add("[" + s.path + "]");
        } else {
            add(s.head);
        }
        for (const Entry& e : s.entries) {
            if (e.lines.empty()) {
                add(format_value(e));
            }
            for (const std::string& line : e.lines) {
                add(line);
            }
        }
        if (made_here) {
            text += "\r\n";
        }
    }
    return "\xFF\xFE" + to_utf16le(text);
}

Section* find_section(Hive& hive, const std::string& path)
{
    for (Section& s : hive.sections) {
        if (same_name(s.path, path)) {
            return &s;
        }
    }
    return nullptr;
}

const Entry* find_value(const Section& section, const std::string& name)
{
    for (const Entry& e : section.entries) {
        if (e.is_value && same_name(e.name, name)) {
            return &e;
        }
    }
    return nullptr;
}

namespace
{

    /// Whether reg import would take a line put right after entries[0, end) into an open hex value.
    bool ends_open(const std::vector<Entry>& entries, std::size_t end)
    {
        while (end > 0 && !entries[end - 1].is_value && is_skipped_in_hex(entries[end - 1].lines.front())) {
            --end;
        }
        return end > 0 && entries[end - 1].open_ended;
    }

} // namespace

bool ensure_section(Hive& hive, const std::string& path, const std::string& root)
{
    bool added = false;
    // The root gets a section of its own only when values go straight into it.
    for (std::size_t pos = root.size(); pos <= path.size(); ++pos) {
        if (pos == path.size() || (path[pos] == '\\' && pos > root.size())) {
            const std::string part = path.substr(0, pos);
            if (find_section(hive, part) == nullptr) {
                // A key's head right after an open hex value would be lost to it, and the values below
                // would land in the key above.
                std::size_t at = hive.sections.size();
                while (at > 0 && ends_open(hive.sections[at - 1].entries, hive.sections[at - 1].entries.size())) {
                    --at;
                }
                hive.sections.insert(hive.sections.begin() + static_cast<std::ptrdiff_t>(at), Section{ part, {}, {} });
                added = true;
            }
        }
    }
    return added;
}

void set_value(Section& section, Entry entry)
{
    entry.lines.clear();
    entry.open_ended = false;
    std::size_t at = 0;
    for (std::size_t i = 0; i < section.entries.size(); ++i) {
        Entry& e = section.entries[i];
        if (e.is_value && same_name(e.name, entry.name)) {
            entry.name = e.name; // an existing value keeps its name's spelling and its place
            e = std::move(entry);
            return;
        }
        at = e.is_value ? i + 1 : at;
    }
    // Below the last value, so that the blank lines and comments after it stay with the next key; but
    // never where reg import would read the new line into an open hex value.
    while (ends_open(section.entries, at)) {
        --at;
        while (!section.entries[at].open_ended) {
            --at;
        }
    }
    section.entries.insert(section.entries.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
}

} // namespace platform::regtext
