#pragma once

#include <cstdint>
#include <memory>
#include <string>

// The current user's registry hive. On Windows: HKEY_CURRENT_USER. Elsewhere a stand-in kept
// as one .reg export file (UTF-16LE, CRLF, as Windows writes it) under the user's config folder
// ($XDG_CONFIG_HOME, else ~/.config), replaced atomically on every change, one process at a time.
namespace platform
{

enum class RegType { String, DWord, Other };

struct RegValue {
    RegType type = RegType::Other;
    std::string text; ///< the data of a REG_SZ value
    std::uint32_t dword = 0; ///< the data of a REG_DWORD value
};

/// An open key of the current user's hive; closed when the object goes, or by close().
class RegKey
{
public:
    /// Opens the key, creating it and every missing key above it (RegCreateKeyExW).
    static RegKey create(const std::string& subkey);
    /// Opens an existing key for reading (RegOpenKeyExW).
    static RegKey open(const std::string& subkey);

    RegKey(RegKey&&) noexcept;
    RegKey& operator=(RegKey&&) noexcept;
    ~RegKey();

    void set_string(const std::string& name, const std::string& value);
    void set_dword(const std::string& name, std::uint32_t value);
    RegValue query(const std::string& name) const;
    void close() noexcept;
    bool is_open() const noexcept;

    struct Impl;

private:
    explicit RegKey(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

/// Where the stand-in keeps its hive file (empty on Windows).
std::string registry_file();

} // namespace platform
