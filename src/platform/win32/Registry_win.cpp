/*
 * Wraps a key under HKEY_CURRENT_USER in RegKey, whose Impl holds the HKEY. create and open fill a
 * fresh Impl through the API and hand it to a RegKey, and check turns any other status into Error,
 * so a failed open throws before a RegKey exists. Each read or write first goes through handle_of,
 * which throws invalid-handle once the key is closed or moved from. The destructor and move
 * assignment both call close, so each HKEY is released once.
 */
#include "platform/Registry.h"

#include "platform/Error.h"
#include "platform/win32/Utf16.h"

#include <windows.h>

#include <vector>

namespace platform
{

using win32::error_message;
using win32::to_utf8;
using win32::to_wide;

// Null means closed.
struct RegKey::Impl {
    HKEY key = nullptr;
};

namespace
{

    void check(LSTATUS status)
    {
        if (status != ERROR_SUCCESS) {
            throw Error(error_message(static_cast<unsigned long>(status)));
        }
    }

    // A moved-from RegKey has no Impl and a closed one has a null key; both give
    // ERROR_INVALID_HANDLE.
    HKEY handle_of(const std::unique_ptr<RegKey::Impl>& impl)
    {
        if (!impl || impl->key == nullptr) {
            throw Error(error_message(ERROR_INVALID_HANDLE));
        }
        return impl->key;
    }

} // namespace

RegKey::RegKey(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}
// Moving leaves the source's Impl null, so its destructor closes nothing.
RegKey::RegKey(RegKey&&) noexcept = default;

RegKey& RegKey::operator=(RegKey&& other) noexcept
{
    // Without this guard a self-move would close the key it then takes back.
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
    // Opens the subkey or creates it with read and write access, stored to survive a restart.
    check(RegCreateKeyExW(HKEY_CURRENT_USER, to_wide(subkey).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_READ | KEY_WRITE, nullptr, &impl->key, nullptr));
    return RegKey(std::move(impl));
}

RegKey RegKey::open(const std::string& subkey)
{
    auto impl = std::make_unique<Impl>();
    // Read access only, so setting a value through this key fails in check.
    check(RegOpenKeyExW(HKEY_CURRENT_USER, to_wide(subkey).c_str(), 0, KEY_READ, &impl->key));
    return RegKey(std::move(impl));
}

void RegKey::set_string(const std::string& name, const std::string& value)
{
    const HKEY key = handle_of(m_impl);
    const std::wstring data = to_wide(value);
    // REG_SZ data carries its terminating NUL.
    const DWORD bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
    // "ab" takes (2 + 1) * 2 = 6 bytes with a 2-byte wchar_t.
    check(RegSetValueExW(key, to_wide(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()), bytes));
}

void RegKey::set_dword(const std::string& name, std::uint32_t value)
{
    const HKEY key = handle_of(m_impl);
    const DWORD data = value;
    check(RegSetValueExW(key, to_wide(name).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data));
}

RegValue RegKey::query(const std::string& name) const
{
    const HKEY key = handle_of(m_impl);
    const std::wstring wname = to_wide(name);
    DWORD type = 0;
    // A missing value makes check throw. ERROR_MORE_DATA sets size to what is needed and the loop
    // asks again, which also covers a value that grows between calls.
    std::vector<BYTE> data(256);
    for (;;) {
        DWORD size = static_cast<DWORD>(data.size());
        const LSTATUS status = RegQueryValueExW(key, wname.c_str(), nullptr, &type, data.data(), &size);
        if (status == ERROR_MORE_DATA) {
            data.resize(size);
            continue;
        }
        check(status);
        data.resize(size);
        break;
    }
    RegValue value;
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        // REG_EXPAND_SZ text is kept unexpanded but typed Other.
        value.type = type == REG_SZ ? RegType::String : RegType::Other;
        // An odd trailing byte is dropped: 7 bytes give 3 characters.
        std::wstring text(data.size() / sizeof(wchar_t), L'\0');
        std::copy(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(text.size() * sizeof(wchar_t)),
                  reinterpret_cast<BYTE*>(text.data()));
        // Only the terminator goes, as RegGetValueW hands a string back: a NUL before it is part of
        // the text, and a string stored without one is whole.
        if (!text.empty() && text.back() == L'\0') {
            text.pop_back();
        }
        value.text = to_utf8(text);
    } else if (type == REG_DWORD && data.size() >= sizeof(DWORD)) {
        // A DWORD under 4 bytes, like any other type, leaves value as default-constructed.
        value.type = RegType::DWord;
        DWORD dword = 0;
        std::copy(data.begin(), data.begin() + sizeof dword, reinterpret_cast<BYTE*>(&dword));
        value.dword = dword;
    }
    return value;
}

void RegKey::close() noexcept
{
    if (m_impl && m_impl->key != nullptr) {
        RegCloseKey(m_impl->key);
        // Clearing the key makes a later close, such as the destructor's, do nothing.
        m_impl->key = nullptr;
    }
}

bool RegKey::is_open() const noexcept
{
    return m_impl && m_impl->key != nullptr;
}

std::string registry_file()
{
    return {};
}

} // namespace platform
