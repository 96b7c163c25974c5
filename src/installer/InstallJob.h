#pragma once

#include "platform/Entry.h"
#include "platform/Process.h"
#include "platform/TargetTree.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

/// The install worker's body without Qt: lists the payload, ends the client's processes, removes
/// the old client folder and copies the payload, reporting through the callbacks below.
/// Paths are Windows-form text.
class InstallJob
{
public:
    using Shell = std::function<int(const std::string&)>;

    InstallJob();

    std::string old_file; ///< the payload folder (or one payload file)
    std::string new_file; ///< the target (client) folder, used as given
    std::vector<std::string> current_local_files;

    /// Percentage after every file of the first copy pass.
    std::function<void(int)> progress;
    /// One line of console output (no line end); standard output unless replaced.
    std::function<void(const std::string&)> print;
    /// Every listed file was copied, some perhaps only on the retry: the run's last act when it succeeds.
    std::function<void()> succeeded;
    /// The run failed, and the text says why: it stopped before anything was ended or removed (an unsafe
    /// target; a payload that is missing, empty, unreadable or far too large, or whose paths would be too
    /// long below the target), a target folder could not be created, or files still could not be copied on
    /// the retry. The receiver reports the text; without one it is printed.
    std::function<void(const std::string&)> failed;

    /// Runs a command line through the command shell and waits; throws platform::Error when it
    /// cannot run at all.
    Shell shell;
    /// A folder's entry names (platform::list_folder); throws platform::Error.
    std::function<std::vector<std::string>(const std::string&)> list_folder;
    std::function<std::vector<platform::ProcessInfo>()> list_processes;
    std::function<std::vector<std::uint32_t>(std::uint32_t)> list_descendants;
    std::function<void(std::uint32_t)> kill;

    std::string exe_name; ///< the launcher's image name
    std::string taskkill_exe_path; ///< the system's taskkill.exe

    /// The whole run: normalise the payload path, check the target, list, clear, copy. Ends
    /// with exactly one call of succeeded or failed.
    void run();

    /// A client payload is a few hundred megabytes in some thousands of files and hundreds of folders. A listing
    /// that enters this many folders or meets this many entries (through every link, each time a link leads
    /// there) is no client's: links that fan out (two in each of 30 folders, each to the next folder) would lead
    /// to billions, and the listing would never end. Both are far past any client payload, yet reached within
    /// a second or two.
    static constexpr std::size_t max_listed_folders = 50000;
    static constexpr std::size_t max_listed_entries = 250000;
    /// The most path text the listing keeps for the copy; long names would otherwise let the entries above
    /// take gigabytes.
    static constexpr std::size_t max_listed_text = std::size_t(64) << 20;

    /// Appends every file under the given paths, depth first in listing order; entries that are neither a file
    /// nor a folder are passed over, never opened. Throws std::exception when a folder cannot be listed, an
    /// entry cannot be examined or has a name no Windows path can carry, a folder leads back to one of the
    /// folders that hold it, the listing grows past one of the bounds above, or, within run(),
    /// a folder or a link of the payload leads into the old client folder or to a folder that holds it.
    void get_full_files(const std::vector<std::string>& file_list);
    /// Ends the client's processes, then removes the folder tree `path` through the shell.
    void clear_installed(const std::string& path);
    /// Copies every listed file with progress, retries the failures once, then calls succeeded, or
    /// failed when files still could not be copied. Throws platform::Error when a target folder
    /// cannot be created.
    void copy();
    /// Copies one file below new_file, never through a link there; prints the error and yields false
    /// when it fails, keeping why for the run's failure.
    bool copy_file(const std::string& file, const std::string& new_path);
    /// Ends the named processes (exact image names) and their own descendants; the first
    /// error stops it and is printed.
    void process_kill(const std::vector<std::string>& name_list);

    /// `amn` of `total` as a whole percentage, clamped to 0..100.
    static int progress_percent(long long amn, long long total);
    /// Where `file` of the payload `old_file` lands under `new_file`.
    static std::string target_path(const std::string& old_file, const std::string& new_file, const std::string& file);
    /// Why removing `target` before copying `payload` would be unsafe; empty when it is not. Looks
    /// at the text and at what the system resolves both paths to.
    static std::string refusal(const std::string& target, const std::string& payload);
    /// The first %NAME% (or %NAME:...%) of the text, two neighbouring % around some text, which the command shell
    /// may read as a variable, set or not; empty when there is none.
    static std::string shell_variable(const std::string& text);
    /// Why a payload whose files are `files` cannot be copied below `target` on this system: the longest
    /// target path is longer than the system opens. Empty when every path fits.
    static std::string path_length_refusal(const std::string& target, const std::string& payload,
                                           const std::vector<std::string>& files);
    /// The path in double quotes. Control characters stay: the window shows them marked, and
    /// printable() writes them out on the console.
    static std::string quoted(const std::string& path);
    /// The text with control characters written out (\n, \x1b), so that none hides in a console
    /// line or acts on the terminal.
    static std::string printable(const std::string& text);
    /// What failed() says when files still could not be copied after the retry: how many, the first few, and
    /// last why the first of them failed (`first_why`, as copy_file found it; nothing when empty).
    static std::string copy_failure_text(const std::vector<std::string>& missing, const std::string& first_why);

    /// The command line that ends the processes of one image name.
    std::string kill_command(const std::string& image_name) const;
    /// Writes one line on standard output at once, so it keeps its place among the tools' own lines;
    /// control characters written out.
    static void print_line(const std::string& line);
    /// print_line on standard error, where a failure that ends the program is said.
    static void print_error_line(const std::string& line);

    /// The command line that removes a folder tree.
    static std::string remove_command(const std::string& folder);

private:
    /// Hands the run's failure to `failed`, or prints it when nobody receives it.
    void report_failure(const std::string& why);
    /// Why the old client folder must not be removed (another file system mounted in it), or the payload
    /// depends on it; empty when neither. Fills what the listing checks against.
    std::string look_at_target();
    /// Throws when the payload path `path` (a link, or a folder `entry`) depends on the old client folder.
    void check_against_target(const std::string& path, const platform::Entry& entry) const;

    bool m_completed = false;
    /// Every folder of the old client folder, which the removal takes before the copy reads the payload.
    std::set<platform::FolderId> m_target_folders;
    /// The folders on the way to the old client folder; a payload folder among them holds it.
    std::set<platform::FolderId> m_target_way;
    /// The tree of new_file while copy() runs, so that copy_file writes through the same handles.
    platform::TargetTree* m_tree = nullptr;
    /// Why copy_file last failed: the system's description, after the path it names where that is not the
    /// target's.
    std::string m_copy_error;
};
