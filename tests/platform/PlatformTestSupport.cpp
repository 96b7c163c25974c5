/*
 * Supports tests that start copies of a helper program and must end them again. Copies of the
 * helper, which is found beside the test program, get names that carry run_tag(). A started copy
 * writes its id to a file; OwnedProcess::started() reads that id, opens it as a ProcessRef and
 * checks it against the expected program name before holding it. Every wait goes through
 * wait_until, and the destructor ends a held process, first waiting briefly for one that has not
 * been taken yet.
 */
#include "PlatformTestSupport.h"

#include "TestSupport.h"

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
    // The helper's path is turned to slashes before filesystem use; overwrite_existing lets a test
    // copy over a file of the same name.
    fs::copy_file(fs::u8path(winpath::to_slashes(helper_path())), to, fs::copy_options::overwrite_existing);
    return to.u8string();
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    // done() is asked once more after each sleep, before the deadline is checked, so an answer
    // that turns true during the last 50 ms sleep still counts; with the default 20 s limit that
    // is about 400 polls.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The static tag is made once per test program, so every call in one run gives the same text.
const std::string& run_tag()
{
    // The id tells this program apart from every other one running; the time, from one that ran before
    // under the same id.
    static const std::string tag = std::to_string(own_process_id()) + "-"
        + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000007);
    return tag;
}

OwnedProcess::OwnedProcess(std::string pid_file, std::string image_name)
    : m_pid_file(std::move(pid_file))
    , m_image_name(std::move(image_name))
{
}

OwnedProcess::~OwnedProcess()
{
    // A test that failed before it took the process still ends it, once the helper has said who it is.
    if (m_process == nullptr) {
        started(std::chrono::seconds(10));
    }
    end();
}

std::string OwnedProcess::pid_words() const
{
    return "pid \"" + m_pid_file + "\"";
}

testing::AssertionResult OwnedProcess::started(std::chrono::milliseconds limit)
{
    if (m_process != nullptr) {
        return testing::AssertionSuccess();
    }
    std::string text;
    // The helper writes the file whole under another name and then renames it, so a text read is complete.
    if (!wait_until([&] { return !(text = read_file(m_pid_file)).empty(); }, limit)) {
        return testing::AssertionFailure()
            << "no process wrote its id to " << m_pid_file << " within " << limit.count() << " ms";
    }
    std::uint32_t id = 0;
    try {
        // std::stoul takes the leading digits, so trailing text such as a newline does not fail
        // the parse.
        id = static_cast<std::uint32_t>(std::stoul(text));
    } catch (const std::exception&) {
        return testing::AssertionFailure() << m_pid_file << " holds \"" << text << "\", not a process id";
    }
    auto process = std::make_unique<ProcessRef>(id);
    if (!process->valid()) {
        return testing::AssertionFailure()
            << "process " << id << " (from " << m_pid_file << ") cannot be opened: " << process->error();
    }
    // The name is read before running() is asked, so a running answer shows the process was still
    // alive when its name was read.
    const std::string name = process->image_name();
    if (!process->running()) {
        return testing::AssertionFailure() << "process " << id << " ended before the test took hold of it";
    }
    if (name != m_image_name) {
        return testing::AssertionFailure() << "process " << id << " (from " << m_pid_file << ") runs \"" << name
                                           << "\", not \"" << m_image_name << "\"";
    }
    // Only a fully checked process is held; on any failure m_process stays null, so ended()
    // reports true and end() does nothing.
    m_process = std::move(process);
    m_id = id;
    return testing::AssertionSuccess();
}

bool OwnedProcess::ended() const
{
    return m_process == nullptr || !m_process->running();
}

bool OwnedProcess::wait_ended(std::chrono::milliseconds limit) const
{
    return wait_until([this] { return ended(); }, limit);
}

void OwnedProcess::end()
{
    if (!ended()) {
        m_process->kill();
        wait_ended(std::chrono::seconds(10));
    }
}

testing::AssertionResult OwnedProcess::listed() const
{
    for (const platform::ProcessInfo& p : platform::process_list()) {
        if (p.id != m_id) {
            continue;
        }
        if (p.name != m_image_name) {
            return testing::AssertionFailure()
                << "process " << m_id << " is listed as \"" << p.name << "\", not \"" << m_image_name << "\"";
        }
        if (p.parent_id != own_process_id()) {
            return testing::AssertionFailure() << "process " << m_id << " is listed with the parent " << p.parent_id
                                               << ", not the test (" << own_process_id() << ")";
        }
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "process " << m_id << " is missing from the list";
}
