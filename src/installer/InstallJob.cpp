#include "installer/InstallJob.h"

#include "InstallConfig.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/System.h"
#include "platform/WinPath.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <set>
#include <utility>

namespace
{

std::string ascii_lower(std::string s)
{
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return s;
}

/// Windows compares paths without regard to case; ASCII folding covers every name we produce.
bool same_or_inside(const std::string& child, const std::string& parent)
{
    if (child.size() < parent.size() || child.compare(0, parent.size(), parent) != 0) {
        return false;
    }
    return child.size() == parent.size() || parent.back() == '\\' || child[parent.size()] == '\\';
}

std::string comparable(const std::string& path)
{
    std::string full;
    try {
        full = platform::full_path(path);
    } catch (const std::exception&) {
        full = path;
    }
    return ascii_lower(winpath::normalize(full));
}

/// The entry's path under an already normalised folder, without a full normalisation per file.
std::string child_path(const std::string& folder, const std::string& name)
{
    const bool plain = folder != "." && !folder.empty() && folder.back() != '\\'
        && name.find_first_of("\\/") == std::string::npos && name != "." && name != "..";
    if (plain) {
        std::string out;
        out.reserve(folder.size() + 1 + name.size());
        out.append(folder).append(1, '\\').append(name);
        return out;
    }
    return winpath::normalize(folder + '\\' + name);
}

} // namespace

InstallJob::InstallJob()
    : print(print_line)
    , shell(platform::run_shell)
    , list_folder(platform::list_folder)
    , list_processes(platform::process_list)
    , list_descendants(platform::descendants)
    , kill(platform::kill_process)
    , exe_name(config().exe_name)
    , taskkill_exe_path(config().taskkill_exe_path)
{
}

void InstallJob::print_line(const std::string& line)
{
    // Through std::cout, which platform::set_up_console points at a console as UTF-16; one write, so
    // a line of another thread never lands inside it.
    const std::string text = line + '\n';
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    std::cout.flush();
}

void InstallJob::run()
{
    bool ended = false;
    m_completed = false;
    auto stop = [&](const std::string& why) {
        ended = true;
        print(why);
        if (failed) {
            failed(why);
        }
    };
    try {
        // An empty text would normalise to "." and copy whatever the working folder holds.
        if (old_file.empty()) {
            stop("no payload folder was given");
            return;
        }
        old_file = winpath::normalize(old_file);
        if (const std::string why = refusal(new_file, old_file); !why.empty()) {
            stop(why);
            return;
        }
        const auto kind = platform::path_kind(old_file);
        if (kind != platform::PathKind::File && kind != platform::PathKind::Folder) {
            stop("the payload folder does not exist: " + old_file);
            return;
        }
        get_full_files({ old_file });
        clear_installed(new_file);
        copy();
    } catch (const std::exception& e) {
        // A receiver of the completion that throws must not turn it into a failure as well.
        if (ended || m_completed) {
            throw;
        }
        stop(e.what());
    }
}

void InstallJob::get_full_files(const std::vector<std::string>& file_list)
{
    for (const std::string& path : file_list) {
        const auto kind = platform::path_kind(path);
        if (kind == platform::PathKind::File) {
            current_local_files.push_back(winpath::normalize(path));
        } else if (kind == platform::PathKind::Folder) {
            const std::string folder = winpath::normalize(path);
            for (const std::string& name : list_folder(folder)) {
                std::string child = child_path(folder, name);
                const auto child_kind = platform::path_kind(child);
                if (child_kind == platform::PathKind::File) {
                    current_local_files.push_back(std::move(child));
                } else if (child_kind == platform::PathKind::Folder) {
                    get_full_files({ child });
                }
            }
        }
    }
}

std::string InstallJob::kill_command(const std::string& image_name) const
{
    return taskkill_exe_path + " /T /F /IM  " + image_name;
}

std::string InstallJob::remove_command(const std::string& folder)
{
    return "rd /q /s \"" + folder + "\"";
}

void InstallJob::clear_installed(const std::string& path)
{
    try {
        for (const std::string& name : { exe_name, std::string("VtClient.exe"), std::string("VtClientServer.exe"),
                                         std::string("SceneProbe.exe") }) {
            shell(kill_command(name));
        }
        shell(remove_command(path));
    } catch (const std::exception& e) {
        print(e.what());
    }
}

std::string InstallJob::target_path(const std::string& old_file, const std::string& new_file, const std::string& file)
{
    std::size_t begin = file.compare(0, old_file.size(), old_file) == 0 ? old_file.size() : 0;
    std::size_t end = file.size();
    while (begin < end && file[begin] == '\\') {
        ++begin;
    }
    while (end > begin && file[end - 1] == '\\') {
        --end;
    }
    return winpath::join(new_file, file.substr(begin, end - begin));
}

void InstallJob::copy()
{
    std::vector<std::pair<std::string, std::string>> copy_failed;
    long long file_num = 0;
    const auto total = static_cast<long long>(current_local_files.size());
    // Files of one folder come together, so one look at each folder is enough.
    std::string checked_folder;
    bool checked = false;
    for (const std::string& file : current_local_files) {
        std::string new_path = target_path(old_file, new_file, file);
        std::string folder = winpath::folder_of(new_path);
        if (!checked || folder != checked_folder) {
            if (platform::path_kind(folder) == platform::PathKind::None) {
                platform::create_folders(folder);
            }
            checked_folder = std::move(folder);
            checked = true;
        }
        if (!copy_file(file, new_path)) {
            copy_failed.emplace_back(file, std::move(new_path));
        }
        ++file_num;
        if (progress) {
            progress(progress_percent(file_num, total));
        }
    }
    for (const auto& [file, new_path] : copy_failed) {
        copy_file(file, new_path);
    }
    m_completed = true;
    if (succeeded) {
        succeeded();
    }
}

bool InstallJob::copy_file(const std::string& file, const std::string& new_path)
{
    try {
        platform::copy_file(file, new_path);
        return true;
    } catch (const std::exception& e) {
        print(e.what());
        return false;
    }
}

int InstallJob::progress_percent(long long amn, long long total)
{
    const double value = static_cast<double>(amn) / static_cast<double>(total) * 100.0;
    // Written so that NaN (0 of 0) lands on 0 and infinities on the bounds.
    if (!(value > 0.0)) {
        return 0;
    }
    if (value >= 100.0) {
        return 100;
    }
    return static_cast<int>(value);
}

void InstallJob::process_kill(const std::vector<std::string>& name_list)
{
    try {
        std::set<std::uint32_t> ended;
        for (const platform::ProcessInfo& process : list_processes()) {
            if (ended.count(process.id) != 0
                || std::find(name_list.begin(), name_list.end(), process.name) == name_list.end()) {
                continue;
            }
            // Taken before the process ends, while its children still name it as parent.
            const std::vector<std::uint32_t> tree = list_descendants(process.id);
            kill(process.id);
            ended.insert(process.id);
            for (const std::uint32_t id : tree) {
                if (ended.insert(id).second) {
                    kill(id);
                }
            }
        }
    } catch (const std::exception& e) {
        print(e.what());
    }
}

std::string InstallJob::refusal(const std::string& target, const std::string& payload)
{
    const std::string head = "refusing to replace the target folder \"" + target + "\": ";
    if (target.empty()) {
        return "refusing to install: no target folder was given";
    }
    // Inside double quotes the command shell still expands % and ends the argument at a quote;
    // a line end would end the whole command and leave a shorter path to remove.
    const bool shell_unsafe = std::any_of(target.begin(), target.end(), [](char c) {
        return c == '%' || c == '"' || (static_cast<unsigned char>(c) < 0x20);
    });
    if (shell_unsafe) {
        return head + "the path holds %, a double quote or a control character";
    }
    const std::string normal = winpath::normalize(target);
    const std::string rest = winpath::split_drive(normal).second;
    const auto slash = rest.find_last_of('\\');
    const std::string last = slash == std::string::npos ? rest : rest.substr(slash + 1);
    if (ascii_lower(last) != "vtclient") {
        return head + "it is not a VtClient folder";
    }
    const std::string t = comparable(target);
    const std::string p = comparable(payload);
    if (same_or_inside(t, p) || same_or_inside(p, t)) {
        return head + "it is the payload folder, holds it or lies inside it";
    }
    return {};
}
