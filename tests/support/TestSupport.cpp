/*
 * Test helpers. TempDir makes a randomly named scratch folder and tears it down, even when its
 * contents are read-only. copy_open_to_all copies files and widens their permissions so that other
 * users can reach them. The remaining functions read whole files, decode UTF-16LE text to UTF-8,
 * and report the source and build folders given when this file is compiled.
 */
#include "TestSupport.h"

#include <codecvt>
#include <filesystem>
#include <fstream>
#include <locale>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

// create_directory returns false with no error when the folder already exists, so that case also
// leads to another random name.
TempDir::TempDir()
{
    std::random_device rd;
    const fs::path base = fs::temp_directory_path();
    for (;;) {
        const fs::path candidate = base / ("vt-test-" + std::to_string(rd()));
        std::error_code ec;
        if (fs::create_directory(candidate, ec)) {
            m_path = candidate.string();
            return;
        }
        // Only a name taken by another scratch folder is worth another try; nothing else goes away by trying.
        if (ec && ec != std::errc::file_exists) {
            throw std::runtime_error("no scratch folder can be made in " + base.string() + ": " + ec.message());
        }
    }
}

TempDir::~TempDir()
{
    // Every step reports into ec instead of throwing, so the destructor never throws; an error
    // ends the walk, and removal is still tried.
    std::error_code ec;
    // Read-only files and folders must not keep their tree alive.
    for (auto it = fs::recursive_directory_iterator(m_path, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // A link's mode is that of what it leads to, which may lie outside the tree and is not ours.
        if (!it->is_symlink(ec)) {
            // Adds owner read, write and search rights, so that remove_all can delete the contents
            // of read-only folders.
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
    }
    fs::remove_all(m_path, ec);
}

std::string TempDir::operator/(const std::string& relative) const
{
    // u8path reads the relative name as UTF-8 on every platform, and string() gives the host form.
    return (fs::path(m_path) / fs::u8path(relative)).string();
}

std::string TempDir::write(const std::string& relative, const std::string& content) const
{
    const fs::path file = fs::path(m_path) / fs::u8path(relative);
    fs::create_directories(file.parent_path());
    // Binary mode writes the bytes unchanged, so CRLF in test data stays CRLF.
    std::ofstream(file, std::ios::binary) << content;
    return file.string();
}

void copy_open_to_all(const std::string& from, const std::vector<std::string>& names, const std::string& to)
{
    for (const std::string& name : names) {
        const fs::path target = fs::path(to) / fs::u8path(name);
        fs::create_directories(target.parent_path());
        fs::copy(fs::path(from) / fs::u8path(name), target, fs::copy_options::recursive);
    }
    // Gives group and others read access, and search or execute access only to folders and to what
    // its owner can already run: 0700 becomes 0755 and 0600 becomes 0644.
    const auto open = [](const fs::path& path) {
        const fs::perms mode = fs::status(path).permissions();
        fs::perms add = fs::perms::group_read | fs::perms::others_read;
        if (fs::is_directory(path) || (mode & fs::perms::owner_exec) != fs::perms::none) {
            add |= fs::perms::group_exec | fs::perms::others_exec;
        }
        fs::permissions(path, add, fs::perm_options::add);
    };
    // Applies to `to` itself and to everything below it, including anything that was there before
    // the copy.
    open(to);
    for (const auto& entry : fs::recursive_directory_iterator(to)) {
        open(entry.path());
    }
}

std::string source_dir()
{
    return VT_SOURCE_DIR;
}

std::string binary_dir()
{
    return VT_BINARY_DIR;
}

std::string read_file(const std::string& path)
{
    std::ifstream in(fs::u8path(path), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string read_utf16_file(const std::string& path)
{
    const std::string bytes = read_file(path);
    // rfind with position 0 only tests whether the bytes start with the mark.
    if (bytes.rfind("\xFF\xFE", 0) != 0) {
        throw std::runtime_error(path + " does not start with a UTF-16LE byte-order mark");
    }
    // to_bytes combines surrogate pairs and throws std::range_error on text it cannot convert.
    std::u16string units;
    // Starts after the two-byte mark and joins each pair with the low byte first: bytes 0x41 0x00
    // give 'A'. A trailing odd byte is dropped.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i])
                                       | static_cast<unsigned char>(bytes[i + 1]) << 8);
    }
    // Deprecated, but still in every standard library we build with; tests only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return std::wstring_convert<std::codecvt_utf8_utf16<char16_t>, char16_t>().to_bytes(units);
#pragma GCC diagnostic pop
}
