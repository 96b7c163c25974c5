/*
 * Wraps a process handle, stored as an integer in m_ref, so the id given to the constructor keeps
 * naming the same process. When the open fails, the object stays invalid and keeps the system's
 * message in m_error; running, image_name and kill then answer false, empty or do nothing.
 */
#include "ProcessRef.h"

#include "platform/win32/Utf16.h"

#include <windows.h>

namespace
{

HANDLE handle_of(std::intptr_t ref)
{
    return reinterpret_cast<HANDLE>(ref);
}

} // namespace

ProcessRef::ProcessRef(std::uint32_t id)
    : m_id(id)
{
    // While this handle is open, the system gives the id to no other process.
    const HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                       static_cast<DWORD>(id));
    if (process == nullptr) {
        m_error = platform::win32::error_message(GetLastError());
        return;
    }
    m_ref = reinterpret_cast<std::intptr_t>(process);
    m_valid = true;
}

ProcessRef::~ProcessRef()
{
    if (m_valid) {
        CloseHandle(handle_of(m_ref));
    }
}

bool ProcessRef::running() const
{
    // A zero timeout only polls: WAIT_TIMEOUT means the process has not yet signalled its end,
    // while a signalled or failed wait reads as not running.
    return m_valid && WaitForSingleObject(handle_of(m_ref), 0) == WAIT_TIMEOUT;
}

std::string ProcessRef::image_name() const
{
    if (!m_valid) {
        return {};
    }
    wchar_t path[32768];
    DWORD size = sizeof path / sizeof path[0];
    if (!QueryFullProcessImageNameW(handle_of(m_ref), 0, path, &size)) {
        return {};
    }
    // On success size holds the characters written without the terminator; the name is what
    // follows the last backslash or slash, so C:\x\y.exe gives y.exe.
    const std::wstring whole(path, size);
    const std::size_t slash = whole.find_last_of(L"\\/");
    return platform::win32::to_utf8(slash == std::wstring::npos ? whole : whole.substr(slash + 1));
}

void ProcessRef::kill()
{
    if (m_valid) {
        TerminateProcess(handle_of(m_ref), 1);
    }
}

std::uint32_t own_process_id()
{
    return GetCurrentProcessId();
}
