/*
 * Turns on the command shell's per-user DelayedExpansion registry value for the object's lifetime.
 * The constructor writes the value only when none exists, and the destructor removes only a value
 * this object wrote, so a setting the user made is left as it was.
 */
#include "DelayedExpansion.h"

#include <windows.h>

namespace
{

const wchar_t* const kKey = L"Software\\Microsoft\\Command Processor";
const wchar_t* const kValue = L"DelayedExpansion";

} // namespace

DelayedExpansionOn::DelayedExpansionOn()
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_QUERY_VALUE | KEY_SET_VALUE,
                        nullptr, &key, nullptr)
        != ERROR_SUCCESS) {
        return;
    }
    DWORD data = 0;
    DWORD size = sizeof data;
    DWORD type = 0;
    const LSTATUS found = RegQueryValueExW(key, kValue, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
    // Only an absent value is written. Any existing value, whatever its type, is left alone and
    // counts as on only when it is the DWORD 1; if the write fails, m_made stays false and nothing
    // is removed later.
    if (found == ERROR_FILE_NOT_FOUND) {
        const DWORD one = 1;
        m_made = RegSetValueExW(key, kValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one)
            == ERROR_SUCCESS;
        m_on = m_made;
    } else {
        m_on = found == ERROR_SUCCESS && type == REG_DWORD && data == 1;
    }
    RegCloseKey(key);
}

DelayedExpansionOn::~DelayedExpansionOn()
{
    if (m_made) {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, kValue);
    }
}
