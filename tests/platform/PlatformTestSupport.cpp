#include "PlatformTestSupport.h"

#include "platform/Process.h"
#include "platform/System.h"
#include "platform/WinPath.h"

#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

std::string helper_path()
{
    const std::string folder = winpath::folder_of(platform::executable_path());
    return winpath::join(folder, std::string("vt_proc_helper") + VT_EXE_SUFFIX);
}

std::string copy_helper(const std::string& folder, const std::string& file_name)
{
    const fs::path to = fs::u8path(folder) / fs::u8path(file_name);
    fs::copy_file(fs::u8path(winpath::to_slashes(helper_path())), to, fs::copy_options::overwrite_existing);
    return to.u8string();
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

std::uint32_t find_process(const std::string& name)
{
    for (const auto& p : platform::process_list()) {
        if (p.name == name) {
            return p.id;
        }
    }
    return 0;
}
