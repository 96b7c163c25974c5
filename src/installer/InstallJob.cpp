#include "installer/InstallJob.h"

#include "InstallConfig.h"
#include "installer/ControlSpelling.h"
#include "platform/Entry.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/HostPath.h"
#include "platform/System.h"
#include "platform/TargetTree.h"
#include "platform/WinPath.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <set>
#include <stdexcept>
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

bool has_control(const std::string& text)
{
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

bool is_root(const std::string& normalised)
{
    const std::string rest = winpath::split_drive(normalised).second;
    return rest.empty() || rest == "\\";
}

/// Why the client folder `target` cannot be made: the nearest of the folders above it that exists is none (a
/// file, a link to one or a link that leads nowhere), or its drive or share is not there. Empty when the way is
/// open; the folders still missing are made by the copy. Taken from the root down, so that no path below a file
/// is ever looked up.
std::string blocked_way(const std::string& target)
{
    const std::string full = winpath::normalize(platform::full_path(target));
    const auto [drive, rest] = winpath::split_drive(full);
    const bool share = drive.size() > 2;
    const std::string named = share ? "the network share " + InstallJob::quoted(drive)
        : drive.empty()             ? std::string("the root folder")
                                    : "the drive " + drive;
    const std::string root = drive + '\\';
    platform::PathKind kind = platform::PathKind::None;
    try {
        kind = platform::examine(root).kind;
    } catch (const std::exception& e) {
        return named + " cannot be reached: " + platform::cause_of(e);
    }
    if (kind != platform::PathKind::Folder) {
        return named + (share ? " cannot be reached" : " does not exist");
    }
    // Every name but the client folder's own, which the removal takes whatever it is.
    std::string folder = root;
    for (std::size_t i = 0; i < rest.size();) {
        const auto end = std::min(rest.find('\\', i), rest.size());
        if (end == rest.size()) {
            break;
        }
        if (end > i) {
            folder = winpath::join(folder, rest.substr(i, end - i));
            platform::Entry entry;
            try {
                entry = platform::examine(folder);
            } catch (const std::exception& e) {
                return InstallJob::quoted(folder) + " cannot be looked at: " + platform::cause_of(e);
            }
            if (entry.kind == platform::PathKind::None) {
                return entry.link ? InstallJob::quoted(folder) + " is a link that leads nowhere" : std::string();
            }
            if (entry.kind != platform::PathKind::Folder) {
                return InstallJob::quoted(folder) + " is not a folder";
            }
        }
        i = end + 1;
    }
    return {};
}

/// Why a file could not be copied, for a message that names the file's target itself: the system's description,
/// after the path it names where that is another one.
std::string copy_error(const std::exception& e, const std::string& file, const std::string& new_path)
{
    const auto* error = dynamic_cast<const platform::Error*>(&e);
    if (error == nullptr || error->path().empty()) {
        return platform::text_of(e);
    }
    // The error names the path as the system was given it; the message names paths in the form of all others.
    const std::string at = winpath::normalize(error->path());
    if (at == winpath::normalize(platform::host_path(new_path))) {
        return error->cause();
    }
    const std::string shown = at == winpath::normalize(platform::host_path(file)) ? file : at;
    return InstallJob::quoted(shown) + ": " + error->cause();
}

/// Through the standard streams, which platform::set_up_console points at a console as UTF-16; one write, so a line
/// of another thread never lands inside it.
void write_line(std::ostream& out, const std::string& line)
{
    const std::string text = InstallJob::printable(line) + '\n';
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
}

/// A payload problem, named as one; the system's cause comes last, where a shortened line still shows it.
std::string payload_problem(const std::string& payload, const std::exception& e)
{
    return "the payload folder " + InstallJob::quoted(payload) + " cannot be examined: " + platform::cause_of(e);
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
    write_line(std::cout, line);
}

void InstallJob::print_error_line(const std::string& line)
{
    write_line(std::cerr, line);
}

void InstallJob::run()
{
    bool ended = false;
    m_completed = false;
    auto stop = [&](const std::string& why) {
        ended = true;
        report_failure(why);
    };
    try {
        // An empty text would normalise to "." and copy whatever the working folder holds.
        if (old_file.empty()) {
            stop("no payload folder was given");
            return;
        }
        // No Windows path holds one; a NUL would even cut every path made from it short.
        if (has_control(old_file)) {
            // In the form of every other message; a control character is no separator, so it stays as it is.
            stop("the payload folder " + quoted(winpath::normalize(old_file)) + " holds a control character");
            return;
        }
        // A relative payload would make every relative part start wrong (".hidden" cut to "hidden").
        const bool relative = !winpath::is_absolute(old_file) && winpath::split_drive(old_file).first.empty();
        old_file = winpath::normalize(relative ? platform::full_path(old_file) : old_file);
        if (const std::string why = refusal(new_file, old_file); !why.empty()) {
            stop(why);
            return;
        }
        platform::PathKind kind = platform::PathKind::None;
        try {
            kind = platform::examine(old_file).kind;
        } catch (const std::exception& e) {
            stop(payload_problem(old_file, e));
            return;
        }
        if (kind == platform::PathKind::None) {
            stop("the payload folder does not exist: " + quoted(old_file));
            return;
        }
        if (kind == platform::PathKind::Other) {
            stop("the payload is neither a file nor a folder: " + quoted(old_file));
            return;
        }
        if (const std::string why = look_at_target(); !why.empty()) {
            stop(why);
            return;
        }
        get_full_files({ old_file });
        // Removing the old client for nothing would leave the user with no client at all.
        if (current_local_files.empty()) {
            stop("the payload folder holds no files: " + quoted(old_file));
            return;
        }
        if (const std::string why = path_length_refusal(new_file, old_file, current_local_files); !why.empty()) {
            stop(why);
            return;
        }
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
    // Kept on a stack of our own rather than the call stack, so no depth of tree can overflow it.
    struct Level {
        std::string folder;
        platform::Entry entry;
        std::vector<std::string> names;
        std::size_t next = 0;
    };
    std::vector<Level> open;
    std::size_t folders = 0;
    std::size_t entries = 0;
    std::size_t text = 0;
    const auto too_large = [](const std::string& where) {
        return std::runtime_error(
            "the payload is far larger than any client (more than " + std::to_string(max_listed_folders) + " folders, "
            + std::to_string(max_listed_entries) + " entries or " + std::to_string(max_listed_text >> 20)
            + " MB of paths, links followed); the listing stopped at " + quoted(where));
    };
    // A file joins the list, a folder is opened below the ones that hold it; `path` is normalised.
    const auto take = [&](std::string path) {
        platform::Entry entry;
        try {
            entry = platform::examine(path);
        } catch (const platform::Error& e) {
            throw platform::Error("the payload entry " + quoted(path) + " cannot be examined: " + e.cause());
        }
        // Gone since it was listed, or a link that leads nowhere: nothing is copied, so nothing depends on the old
        // client folder either.
        if (entry.kind == platform::PathKind::None) {
            return;
        }
        check_against_target(path, entry);
        switch (entry.kind) {
        case platform::PathKind::None:
            return; // taken above
        case platform::PathKind::File:
            text += path.size();
            if (text > max_listed_text) {
                throw too_large(path);
            }
            current_local_files.push_back(std::move(path));
            return;
        case platform::PathKind::Other:
            return; // a pipe, a socket or a device: not the client's, and opening it could wait for ever
        case platform::PathKind::Folder:
            for (const Level& above : open) {
                if (above.entry.volume == entry.volume && above.entry.index == entry.index) {
                    throw platform::Error("the payload folder " + quoted(path) + " leads back to "
                                          + quoted(above.folder));
                }
            }
            if (++folders > max_listed_folders) {
                throw too_large(path);
            }
            std::vector<std::string> names;
            try {
                names = list_folder(path);
            } catch (const platform::Error& e) {
                // Said as the user knows it, the payload's own path, with the system's cause last, where a
                // shortened line still shows it.
                throw platform::Error("the payload folder " + quoted(path) + " cannot be listed: " + e.cause());
            }
            entries += names.size();
            if (entries > max_listed_entries) {
                throw too_large(path);
            }
            open.push_back({ std::move(path), entry, std::move(names) });
            return;
        }
    };
    for (const std::string& given : file_list) {
        take(winpath::normalize(given));
        while (!open.empty()) {
            Level& level = open.back();
            if (level.next == level.names.size()) {
                open.pop_back();
                continue;
            }
            const std::string& name = level.names[level.next++];
            std::string child = level.folder.back() == '\\' ? level.folder + name : level.folder + '\\' + name;
            // Such a name (a POSIX host allows it) would be read as several path parts, or as "..".
            if (name.find_first_of("\\/") != std::string::npos) {
                throw platform::Error("the payload holds a name that a Windows path cannot carry: " + quoted(child));
            }
            take(std::move(child));
        }
    }
}

std::string InstallJob::look_at_target()
{
    m_target_folders.clear();
    m_target_way.clear();
    const std::string head = "refusing to replace the target folder " + quoted(new_file) + ": ";
    try {
        // The copy makes the client folder only after the client has been ended and the old folder removed.
        if (const std::string why = blocked_way(new_file); !why.empty()) {
            return head + why;
        }
        // The removal cannot take a file, and the copy would fail on every file below it after the client was
        // ended: a file the user keeps there is theirs. A link in that place is replaced, never followed.
        const platform::Entry entry = platform::examine(new_file);
        if (!entry.link && (entry.kind == platform::PathKind::File || entry.kind == platform::PathKind::Other)) {
            return head + "it is not a folder";
        }
        const platform::TreeSurvey survey = platform::survey_tree(new_file);
        // The removal leaves a mount point and what lies behind it, and the copy would then write there.
        if (!survey.mount_point.empty()) {
            return head + "another file system is mounted at " + quoted(survey.mount_point);
        }
        m_target_folders.insert(survey.folders.begin(), survey.folders.end());
        const std::vector<platform::FolderId> way = platform::folders_on_the_way(new_file);
        m_target_way.insert(way.begin(), way.end());
    } catch (const std::exception& e) {
        return head + "what it holds cannot be told: " + platform::cause_of(e);
    }
    if (m_target_folders.empty()) {
        return {};
    }
    // The payload's own path may lead through a link that the removal takes.
    std::vector<platform::FolderId> way;
    try {
        way = platform::folders_on_the_way(old_file);
    } catch (const std::exception& e) {
        return payload_problem(old_file, e);
    }
    for (const platform::FolderId& id : way) {
        if (m_target_folders.count(id) != 0) {
            return "the payload folder " + quoted(old_file) + " is reached through the target folder "
                + quoted(new_file) + ", which is removed before the copy";
        }
    }
    return {};
}

void InstallJob::check_against_target(const std::string& path, const platform::Entry& entry) const
{
    if (m_target_folders.empty() && m_target_way.empty()) {
        return;
    }
    if (entry.kind == platform::PathKind::Folder) {
        const platform::FolderId id{ entry.volume, entry.index };
        // The removal would take what the copy is to read.
        if (m_target_folders.count(id) != 0) {
            throw std::runtime_error("the payload folder " + quoted(path) + " lies in the target folder "
                                     + quoted(new_file) + ", which is removed before the copy");
        }
        // Listing it would list the old client folder as payload.
        if (m_target_way.count(id) != 0) {
            throw std::runtime_error("the payload folder " + quoted(path) + " holds the target folder "
                                     + quoted(new_file));
        }
    }
    // A link may lead through a link or a folder of the old client to something outside it, which the
    // removal cuts off all the same. The folder that holds the link passed this check when it was entered.
    if (entry.link && !m_target_folders.empty()) {
        for (const platform::FolderId& id : platform::folders_on_the_way(path, platform::Way::LastName)) {
            if (m_target_folders.count(id) != 0) {
                throw std::runtime_error("the payload entry " + quoted(path) + " leads through the target folder "
                                         + quoted(new_file) + ", which is removed before the copy");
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
    // Whatever the removal left behind, a link in it included, is written over, never through.
    platform::TargetTree tree(new_file);
    m_tree = &tree;
    struct Release {
        platform::TargetTree*& tree;
        ~Release() { tree = nullptr; }
    } release{ m_tree };
    // Files of one folder come together, so one look at each folder is enough.
    std::string checked_folder;
    bool checked = false;
    for (const std::string& file : current_local_files) {
        std::string new_path = target_path(old_file, new_file, file);
        std::string folder = winpath::folder_of(new_path);
        if (!checked || folder != checked_folder) {
            // A file in the folder's place is left for that file's copy to fail on. A link there
            // leads somewhere else and is no folder of ours: the tree replaces it.
            if (platform::examine(folder).kind != platform::PathKind::File) {
                tree.create_folders(folder);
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
    std::vector<std::string> still_failed;
    std::string first_why;
    for (const auto& [file, new_path] : copy_failed) {
        if (!copy_file(file, new_path)) {
            if (still_failed.empty()) {
                first_why = m_copy_error;
            }
            still_failed.push_back(new_path);
        }
    }
    m_completed = true;
    // An install with files missing is no install: the shortcuts would point at nothing.
    if (!still_failed.empty()) {
        report_failure(copy_failure_text(still_failed, first_why));
        return;
    }
    if (succeeded) {
        succeeded();
    }
}

void InstallJob::report_failure(const std::string& why)
{
    // The receiver tells the user, once, where its run's outcome is told; without one the console is the place.
    if (failed) {
        failed(why);
    } else {
        print(why);
    }
}

std::string InstallJob::copy_failure_text(const std::vector<std::string>& missing, const std::string& first_why)
{
    constexpr std::size_t named = 3;
    std::string text
        = std::to_string(missing.size()) + (missing.size() == 1 ? " file" : " files") + " could not be copied: ";
    for (std::size_t i = 0; i < missing.size() && i < named; ++i) {
        text += (i == 0 ? "" : ", ") + quoted(missing[i]);
    }
    if (missing.size() > named) {
        text += " and " + std::to_string(missing.size() - named) + " more";
    }
    // Last, where a line shortened in its paths still shows it.
    if (!first_why.empty()) {
        text += (missing.size() == 1 ? "; " : "; the first: ") + first_why;
    }
    return text;
}

std::string InstallJob::quoted(const std::string& path)
{
    return '"' + path + '"';
}

std::string InstallJob::printable(const std::string& text)
{
    return spelling::printable(text);
}

bool InstallJob::copy_file(const std::string& file, const std::string& new_path)
{
    try {
        if (m_tree != nullptr) {
            m_tree->copy_file(file, new_path);
        } else {
            platform::TargetTree(new_file).copy_file(file, new_path);
        }
        return true;
    } catch (const std::exception& e) {
        print(e.what());
        m_copy_error = copy_error(e, file, new_path);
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
    const std::string head = "refusing to replace the target folder " + quoted(target) + ": ";
    if (target.empty()) {
        return "refusing to install: no target folder was given";
    }
    // Inside double quotes the command shell still ends the argument at a quote; a line end would end the
    // whole command and leave a shorter path to remove.
    if (has_control(target) || target.find('"') != std::string::npos) {
        return head + "the path holds a double quote or a control character";
    }
    // The shell would remove the folder that the expanded text names.
    if (const std::string name = shell_variable(target); !name.empty()) {
        return head + "the command shell may read " + name + " in it as a variable";
    }
    const std::string normal = winpath::normalize(target);
    const std::string rest = winpath::split_drive(normal).second;
    const auto slash = rest.find_last_of('\\');
    const std::string last = slash == std::string::npos ? rest : rest.substr(slash + 1);
    if (ascii_lower(last) != "vtclient") {
        return head + "it is not a VtClient folder";
    }
    // Text can hide what a path is: links, junctions, a drive prefix that this host maps elsewhere, a short
    // name. Compare what the system resolves them to as well.
    std::string real_target;
    std::string real_payload;
    try {
        real_target = ascii_lower(platform::resolved_path(target));
    } catch (const std::exception& e) {
        return head + "what it is cannot be told: " + platform::cause_of(e);
    }
    try {
        real_payload = ascii_lower(platform::resolved_path(payload));
    } catch (const std::exception& e) {
        return payload_problem(payload, e);
    }
    if (is_root(winpath::normalize(payload)) || is_root(real_payload)) {
        return "refusing to install: the payload folder " + quoted(payload) + " is the root of a drive";
    }
    const std::string t = comparable(target);
    const std::string p = comparable(payload);
    if (same_or_inside(t, p) || same_or_inside(p, t) || same_or_inside(real_target, real_payload)
        || same_or_inside(real_payload, real_target)) {
        return head + "it is the payload folder, holds it or lies inside it";
    }
    return {};
}

std::string InstallJob::shell_variable(const std::string& text)
{
    // The shell's environment is not the installer's: it sets names of its own (PROMPT), has dynamic ones (CD,
    // RANDOM), and a name unset now may be set by the time it runs. So whatever lies between two neighbouring %
    // counts, as the shell tries every such text as a name; "%%" encloses nothing, and a lone % starts nothing.
    for (auto open = text.find('%'); open != std::string::npos;) {
        const auto close = text.find('%', open + 1);
        if (close == std::string::npos) {
            break;
        }
        if (close > open + 1) {
            return text.substr(open, close - open + 1);
        }
        open = close;
    }
    return {};
}

std::string InstallJob::path_length_refusal(const std::string& target, const std::string& payload,
                                            const std::vector<std::string>& files)
{
    const platform::PathLimits limits = platform::path_limits();
    std::string base;
    try {
        base = winpath::normalize(platform::full_path(target));
    } catch (const std::exception&) {
        base = winpath::normalize(target);
    }
    const std::size_t base_units = platform::path_units(base);
    // The target's own names; the payload's exist on this system already.
    for (std::size_t i = 0; i < base.size();) {
        const auto end = std::min(base.find('\\', i), base.size());
        if (platform::path_units(base.substr(i, end - i)) > limits.name) {
            return "a name in the target folder " + quoted(target) + " is longer than this system takes ("
                + std::to_string(limits.name) + " characters)";
        }
        i = end + 1;
    }
    // The one most over its limit is named: shortening it first helps most.
    struct Worst {
        std::string path;
        std::size_t units = 0;
        std::size_t limit = 0;
    } worst;
    const auto weigh = [&worst](std::size_t units, std::size_t limit, const auto& path_of) {
        if (units > limit && (worst.path.empty() || units - limit > worst.units - worst.limit)) {
            worst = { path_of(), units, limit };
        }
    };
    // The client folder is made anew after the removal, even where every file lies at the payload's top; the
    // folders above it that are missing are shorter, and so are those below a file's own folder.
    weigh(base_units, limits.folder, [&target] { return target; });
    for (const std::string& file : files) {
        const std::string relative = target_path(payload, "", file);
        const auto path = [&] { return target_path(payload, target, file); };
        weigh(base_units + 1 + platform::path_units(relative), limits.file, path);
        if (const auto cut = relative.rfind('\\'); cut != std::string::npos) {
            weigh(base_units + 1 + platform::path_units(relative.substr(0, cut)), limits.folder,
                  [&] { return winpath::folder_of(path()); });
        }
    }
    if (worst.path.empty()) {
        return {};
    }
    return "a path in the target folder would be too long for this system: " + quoted(worst.path) + " ("
        + std::to_string(worst.units) + " characters where it takes at most " + std::to_string(worst.limit) + ")";
}
