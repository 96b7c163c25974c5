#pragma once

#include <string>
#include <vector>

/// A fresh folder under the system's temporary folder, removed with everything in it when the
/// object goes. path() is in host form. Throws std::runtime_error, saying why, when none can be made.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    /// path() joined with a relative name ("a/b.txt").
    std::string operator/(const std::string& relative) const;

    /// Writes a file (creating folders above it) and returns its full path.
    std::string write(const std::string& relative, const std::string& content) const;

private:
    std::string m_path;
};

/// Copies `names` (files or folders, relative to `from`) to the same places below `to`, and lets every user
/// read what was copied, run what its owner may run and search every folder from `to` down. A program run as
/// another user cannot reach the build folder when the checkout lies in a folder closed to others (root's
/// home, a `mktemp -d` folder), so it runs from such a copy.
void copy_open_to_all(const std::string& from, const std::vector<std::string>& names, const std::string& to);

/// The repository and the build folder this test program belongs to.
std::string source_dir();
std::string binary_dir();

/// Reads a whole file as bytes; empty when it cannot be read.
std::string read_file(const std::string& path);

/// The text of a UTF-16LE file that starts with a byte-order mark (as a Windows .reg export), as
/// UTF-8; throws std::runtime_error when the file does not start with that mark.
std::string read_utf16_file(const std::string& path);
