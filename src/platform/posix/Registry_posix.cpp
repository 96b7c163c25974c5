#include "platform/Registry.h"

#include "platform/Error.h"
#include "platform/System.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

const char* const kHeader = "Windows Registry Editor Version 5.00";
const char* const kRoot = "HKEY_CURRENT_USER";

[[noreturn]] void throw_errno(int code)
{
    throw Error(error_text(code));
}

/// One line of a key's section: a value we understand, or text we keep as it was.
struct Entry {
    std::string name; ///< unescaped value name; "" is the default value "@"
    RegType type = RegType::Other;
    std::string text;
    std::uint32_t dword = 0;
    std::string raw;          ///< for Other: what follows "=", continuation lines joined
    bool is_value = true;     ///< false: a line we do not understand, kept verbatim in `raw`
};

struct Section {
    std::string path; ///< as written between the brackets
    std::vector<Entry> entries;
};

struct Hive {
    std::vector<std::string> preamble;
    std::vector<Section> sections;
};

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_name(const std::string& a, const std::string& b)
{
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

// --- UTF-8 <-> UTF-16LE bytes, for strings that a quoted .reg string cannot hold (line breaks, NUL).

std::string to_utf16le_hex(const std::string& s)
{
    std::vector<std::uint16_t> units;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::uint32_t cp = b;
        std::size_t len = 1;
        if (b >= 0xF0) {
            len = 4;
            cp = b & 0x07u;
        } else if (b >= 0xE0) {
            len = 3;
            cp = b & 0x0Fu;
        } else if (b >= 0xC0) {
            len = 2;
            cp = b & 0x1Fu;
        }
        if (i + len > s.size()) {
            len = 1;
            cp = 0xFFFD;
        } else {
            for (std::size_t k = 1; k < len; ++k) {
                cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3Fu);
            }
        }
        i += len;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            units.push_back(static_cast<std::uint16_t>(0xD800 + (cp >> 10)));
            units.push_back(static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            units.push_back(static_cast<std::uint16_t>(cp));
        }
    }
    units.push_back(0);
    std::string out = "hex(1):";
    char buf[8];
    for (std::size_t i = 0; i < units.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%s%02x,%02x", i == 0 ? "" : ",", units[i] & 0xFF, units[i] >> 8);
        out += buf;
    }
    return out;
}

bool from_utf16le_hex(const std::string& hex, std::string& out)
{
    std::vector<std::uint8_t> bytes;
    std::istringstream in(hex);
    std::string item;
    while (std::getline(in, item, ',')) {
        char* end = nullptr;
        const unsigned long v = std::strtoul(item.c_str(), &end, 16);
        if (item.empty() || *end != '\0' || v > 0xFF) {
            return false;
        }
        bytes.push_back(static_cast<std::uint8_t>(v));
    }
    out.clear();
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        std::uint32_t cp = bytes[i] | (bytes[i + 1] << 8);
        if (cp == 0) {
            break;
        }
        if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < bytes.size()) {
            const std::uint32_t low = bytes[i + 2] | (bytes[i + 3] << 8);
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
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
    return true;
}

// --- The .reg text.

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

/// Reads a quoted string at `pos` (which holds the opening quote); leaves `pos` after the closing one.
bool unquote(const std::string& line, std::size_t& pos, std::string& out)
{
    out.clear();
    for (++pos; pos < line.size(); ++pos) {
        if (line[pos] == '\\' && pos + 1 < line.size()) {
            out += line[++pos];
        } else if (line[pos] == '"') {
            ++pos;
            return true;
        } else {
            out += line[pos];
        }
    }
    return false;
}

bool parse_value(const std::string& line, Entry& e)
{
    std::size_t pos = 0;
    if (line[0] == '@') {
        e.name.clear();
        pos = 1;
    } else if (!unquote(line, pos, e.name)) {
        return false;
    }
    if (pos >= line.size() || line[pos] != '=') {
        return false;
    }
    const std::string rhs = line.substr(pos + 1);
    e.raw = rhs;
    if (!rhs.empty() && rhs[0] == '"') {
        std::size_t p = 0;
        if (!unquote(rhs, p, e.text) || p != rhs.size()) {
            return false;
        }
        e.type = RegType::String;
    } else if (rhs.rfind("dword:", 0) == 0 && rhs.size() == 14) {
        char* end = nullptr;
        const unsigned long v = std::strtoul(rhs.c_str() + 6, &end, 16);
        if (*end != '\0') {
            return false;
        }
        e.type = RegType::DWord;
        e.dword = static_cast<std::uint32_t>(v);
    } else if (rhs.rfind("hex(1):", 0) == 0 && from_utf16le_hex(rhs.substr(7), e.text)) {
        e.type = RegType::String;
    } else {
        e.type = RegType::Other;
    }
    return true;
}

std::string format_value(const Entry& e)
{
    std::string line = e.name.empty() ? std::string("@") : quote(e.name);
    line += '=';
    switch (e.type) {
    case RegType::String:
        if (e.text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
            line += to_utf16le_hex(e.text);
        } else {
            line += quote(e.text);
        }
        break;
    case RegType::DWord: {
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(e.dword));
        line += buf;
        break;
    }
    case RegType::Other:
        line += e.raw;
        break;
    }
    return line;
}

std::string hive_path()
{
    const std::string file = registry_file();
    if (file.empty()) {
        throw Error("no folder for the registry file: neither XDG_CONFIG_HOME nor HOME is set");
    }
    return file;
}

std::string read_hive_text()
{
    const int fd = open(hive_path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            return {}; // nothing written yet: an empty hive
        }
        throw_errno(errno);
    }
    std::string text;
    char buf[65536];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            const int err = errno;
            close(fd);
            throw_errno(err);
        }
        if (n == 0) {
            break;
        }
        text.append(buf, static_cast<std::size_t>(n));
    }
    close(fd);
    return text;
}

Hive load()
{
    Hive hive;
    std::istringstream in(read_hive_text());
    std::string line;
    Section* section = nullptr;
    bool first = true;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (first) {
            first = false;
            if (line.rfind("\xEF\xBB\xBF", 0) == 0) {
                line.erase(0, 3);
            }
            if (line == kHeader) {
                continue;
            }
        }
        if (line.empty()) {
            continue;
        }
        if (line.front() == '[' && line.back() == ']') {
            hive.sections.push_back(Section{line.substr(1, line.size() - 2), {}});
            section = &hive.sections.back();
            continue;
        }
        // Long binary values go on over several lines, each but the last ending in "\".
        while (line.back() == '\\' && line.find("=hex") != std::string::npos) {
            std::string next;
            if (!std::getline(in, next)) {
                break;
            }
            const auto start = next.find_first_not_of(" \t");
            line.pop_back();
            line += start == std::string::npos ? std::string() : next.substr(start);
        }
        Entry e;
        if ((line.front() != '"' && line.front() != '@') || !parse_value(line, e)) {
            e = Entry{};
            e.is_value = false;
            e.raw = line;
        }
        if (section != nullptr) {
            section->entries.push_back(std::move(e));
        } else {
            hive.preamble.push_back(line);
        }
    }
    return hive;
}

// Not platform::create_folders: the folders above the hive are the user's own (0700), like the file.
void make_folders(const std::string& folder)
{
    for (std::size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos == folder.size() || folder[pos] == '/') {
            const std::string part = folder.substr(0, pos);
            if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
                throw_errno(errno);
            }
        }
    }
}

/// Replaces the hive file with the new text in one rename, so that a crash leaves either the old
/// file or the new one, never a half-written one.
void save(const Hive& hive)
{
    std::string text = std::string(kHeader) + "\n\n";
    for (const std::string& line : hive.preamble) {
        text += line + "\n";
    }
    for (const Section& s : hive.sections) {
        text += "[" + s.path + "]\n";
        for (const Entry& e : s.entries) {
            text += (e.is_value ? format_value(e) : e.raw) + "\n";
        }
        text += "\n";
    }

    const std::string file = hive_path();
    const std::string folder = file.substr(0, file.find_last_of('/'));
    make_folders(folder);
    std::string temp = file + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        throw_errno(errno);
    }
    const char* p = text.data();
    std::size_t left = text.size();
    int err = 0;
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            err = errno;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (err == 0 && fsync(fd) != 0) {
        err = errno;
    }
    if (close(fd) != 0 && err == 0) {
        err = errno;
    }
    if (err == 0 && rename(temp.c_str(), file.c_str()) != 0) {
        err = errno;
    }
    if (err != 0) {
        unlink(temp.c_str());
        throw_errno(err);
    }
    if (const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        fsync(dir);
        close(dir);
    }
}

/// "Software\Vantora" -> "HKEY_CURRENT_USER\Software\Vantora"; an empty part is no valid key name.
std::string full_key(const std::string& subkey)
{
    std::string key = subkey;
    if (!key.empty() && key.back() == '\\') {
        key.pop_back();
    }
    if (key.empty()) {
        return kRoot;
    }
    if (key.front() == '\\' || key.find("\\\\") != std::string::npos) {
        throw_errno(EINVAL);
    }
    return std::string(kRoot) + "\\" + key;
}

Section* find_section(Hive& hive, const std::string& key)
{
    for (Section& s : hive.sections) {
        if (same_name(s.path, key)) {
            return &s;
        }
    }
    return nullptr;
}

/// The key's section, made with every missing key above it when needed. True when it added any.
bool ensure_section(Hive& hive, const std::string& key)
{
    bool added = false;
    for (std::size_t pos = std::string(kRoot).size() + 1; pos <= key.size(); ++pos) {
        if (pos == key.size() || key[pos] == '\\') {
            const std::string part = key.substr(0, pos);
            if (find_section(hive, part) == nullptr) {
                hive.sections.push_back(Section{part, {}});
                added = true;
            }
        }
    }
    return added;
}

// Several keys of this process may write at once; each write is a whole read-change-replace.
std::mutex g_hive_mutex;

} // namespace

struct RegKey::Impl {
    std::string key; ///< full key name with the hive's
    bool writable = false;
    bool open = true;
};

namespace {

const RegKey::Impl& open_impl(const std::unique_ptr<RegKey::Impl>& impl)
{
    if (!impl || !impl->open) {
        throw_errno(EBADF);
    }
    return *impl;
}

void set_entry(const std::unique_ptr<RegKey::Impl>& handle, Entry entry)
{
    const RegKey::Impl& impl = open_impl(handle);
    if (!impl.writable) {
        throw_errno(EACCES);
    }
    std::lock_guard<std::mutex> lock(g_hive_mutex);
    Hive hive = load();
    ensure_section(hive, impl.key);
    Section* section = find_section(hive, impl.key);
    for (Entry& e : section->entries) {
        if (e.is_value && same_name(e.name, entry.name)) {
            entry.name = e.name; // an existing value keeps its name's spelling and its place
            e = std::move(entry);
            save(hive);
            return;
        }
    }
    section->entries.push_back(std::move(entry));
    save(hive);
}

} // namespace

RegKey::RegKey(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
RegKey::RegKey(RegKey&&) noexcept = default;

RegKey& RegKey::operator=(RegKey&& other) noexcept
{
    if (this != &other) {
        close();
        m_impl = std::move(other.m_impl);
    }
    return *this;
}

RegKey::~RegKey()
{
    close();
}

RegKey RegKey::create(const std::string& subkey)
{
    auto impl = std::make_unique<Impl>();
    impl->key = full_key(subkey);
    impl->writable = true;
    std::lock_guard<std::mutex> lock(g_hive_mutex);
    Hive hive = load();
    if (ensure_section(hive, impl->key)) {
        save(hive);
    }
    return RegKey(std::move(impl));
}

RegKey RegKey::open(const std::string& subkey)
{
    auto impl = std::make_unique<Impl>();
    impl->key = full_key(subkey);
    std::lock_guard<std::mutex> lock(g_hive_mutex);
    Hive hive = load();
    if (impl->key != kRoot && find_section(hive, impl->key) == nullptr) {
        throw_errno(ENOENT);
    }
    return RegKey(std::move(impl));
}

void RegKey::set_string(const std::string& name, const std::string& value)
{
    Entry e;
    e.name = name;
    e.type = RegType::String;
    e.text = value;
    set_entry(m_impl, std::move(e));
}

void RegKey::set_dword(const std::string& name, std::uint32_t value)
{
    Entry e;
    e.name = name;
    e.type = RegType::DWord;
    e.dword = value;
    set_entry(m_impl, std::move(e));
}

RegValue RegKey::query(const std::string& name) const
{
    const Impl& impl = open_impl(m_impl);
    std::lock_guard<std::mutex> lock(g_hive_mutex);
    Hive hive = load();
    if (const Section* section = find_section(hive, impl.key)) {
        for (const Entry& e : section->entries) {
            if (e.is_value && same_name(e.name, name)) {
                RegValue v;
                v.type = e.type;
                v.text = e.type == RegType::String ? e.text : std::string();
                v.dword = e.dword;
                return v;
            }
        }
    }
    throw_errno(ENOENT);
}

void RegKey::close() noexcept
{
    if (m_impl) {
        m_impl->open = false;
    }
}

bool RegKey::is_open() const noexcept
{
    return m_impl && m_impl->open;
}

std::string registry_file()
{
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home) {
        base = std::string(home) + "/.config";
    } else if (const passwd* pw = getpwuid(geteuid()); pw != nullptr && pw->pw_dir != nullptr && *pw->pw_dir) {
        base = std::string(pw->pw_dir) + "/.config";
    } else {
        return {};
    }
    return base + "/VantoraInstaller/HKEY_CURRENT_USER.reg";
}

} // namespace platform
