#include "platform/InstallLock.h"

#include "platform/Error.h"
#include "platform/win32/Utf16.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace platform
{

using win32::to_utf8;
using win32::to_wide_path;

namespace
{

    /// What a holder wrote into the lock, read past its sharing: it lets others read and read only.
    std::string holder_folder(const std::wstring& lock_file)
    {
        const HANDLE h = CreateFileW(lock_file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            return {};
        }
        std::string text(65536, '\0');
        DWORD read = 0;
        if (!ReadFile(h, text.data(), static_cast<DWORD>(text.size()), &read, nullptr)) {
            read = 0;
        }
        CloseHandle(h);
        text.resize(read);
        return text;
    }

} // namespace

std::string InstallLock::file()
{
    PWSTR folder = nullptr;
    const HRESULT hr = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &folder);
    if (FAILED(hr)) {
        CoTaskMemFree(folder);
        throw Error("no folder for the install lock: the local application-data folder cannot be found");
    }
    const std::wstring path(folder);
    CoTaskMemFree(folder);
    return to_utf8(path) + "\\VantoraInstaller\\install.lock";
}

bool InstallLock::try_take(const std::string& lock_file, const std::string& folder, std::string& held_for)
{
    release();
    held_for.clear();
    const std::wstring path = to_wide_path(lock_file);
    const std::wstring parent = path.substr(0, path.find_last_of(L"\\/"));
    if (!CreateDirectoryW(parent.c_str(), nullptr)) {
        if (const DWORD err = GetLastError(); err != ERROR_ALREADY_EXISTS) {
            fail(static_cast<int>(err), lock_file.substr(0, lock_file.find_last_of("\\/")));
        }
    }
    // Others may read it but not write it, so a second holder cannot open it the same way; the handle is not
    // inherited, and the system closes it when the process ends, however it ends. A link in its place is opened
    // as itself, not followed, and refused below with anything else that is not a file of its own.
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        if (err != ERROR_SHARING_VIOLATION) {
            fail(static_cast<int>(err), lock_file);
        }
        held_for = holder_folder(path);
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) {
        const DWORD err = GetLastError();
        CloseHandle(h);
        fail(static_cast<int>(err), lock_file);
    }
    if (GetFileType(h) != FILE_TYPE_DISK
        || (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        CloseHandle(h);
        fail_not_regular(lock_file);
    }
    // Another name of someone's file, which the folder below would overwrite.
    if (info.nNumberOfLinks > 1) {
        CloseHandle(h);
        fail_more_than_one_link(lock_file);
    }
    // Only said to whoever is refused: a full disk that keeps it unwritten leaves the lock held all the same.
    DWORD written = 0;
    if (SetEndOfFile(h)) {
        WriteFile(h, folder.data(), static_cast<DWORD>(folder.size()), &written, nullptr);
    }
    m_handle = reinterpret_cast<std::intptr_t>(h);
    return true;
}

void InstallLock::release() noexcept
{
    if (m_handle != k_none) {
        CloseHandle(reinterpret_cast<HANDLE>(m_handle));
        m_handle = k_none;
    }
}

} // namespace platform
