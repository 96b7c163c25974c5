#pragma once

#include <cstdint>
#include <string>

namespace platform
{

/// The current user's install lock: one install at a time, whatever folder each names, since the shortcuts and
/// the uninstall entry are the user's own and two spellings of one folder (a link, "..", another letter case)
/// are one folder. It is a file that the holder keeps open, so the system lets it go when the holder ends in
/// any way, a kill included: on Windows opened without write sharing, elsewhere under an flock(2) lock. Nothing
/// that the holder starts inherits it. The holder writes its folder into the file, for the refused to name.
class InstallLock
{
public:
    InstallLock() = default;
    ~InstallLock() { release(); }
    InstallLock(const InstallLock&) = delete;
    InstallLock& operator=(const InstallLock&) = delete;

    /// Takes the lock kept in `lock_file` (file() for an install) for an install into `folder`. False when
    /// another holder has it; `held_for` then says the folder that holder named, or is empty when that cannot be
    /// read. Throws platform::Error when the lock file cannot be made or opened.
    bool try_take(const std::string& lock_file, const std::string& folder, std::string& held_for);
    /// Lets the lock go; nothing happens when it is not held.
    void release() noexcept;
    bool held() const noexcept { return m_handle != k_none; }

    /// Where the lock file lies: beside the registry stand-in's hive in the user's config folder, or on Windows
    /// in the user's local application-data folder. Throws platform::Error when there is no such folder.
    static std::string file();

private:
    static constexpr std::intptr_t k_none = -1;
    std::intptr_t m_handle = k_none;
};

} // namespace platform
