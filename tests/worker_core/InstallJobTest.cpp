/*
 * Checks InstallJob, which installs a payload file or folder into a client folder: it first
 * validates the target and lists the whole payload, then ends client processes and removes the old
 * folder through shell command lines, and only then copies each file, with a second pass over
 * files that failed. Every outcome leaves through callbacks: progress, printed lines, shell
 * commands, and one success or failure. recording_job wires all of them into a Record, so a test
 * can assert the exact order of events; its shell only records, so nothing on the machine is ended
 * or removed unless a test supplies another shell. The job's static text and path helpers are
 * checked on their own with table rows, and ProcessKill runs process_kill against a made-up
 * process table.
 */
#include "installer/InstallJob.h"

#include "InstallConfig.h"
#include "TestSupport.h"
#include "Tree.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/HostPath.h"
#include "platform/Process.h"
#include "platform/WinPath.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using winpath::join;

namespace
{

const char* const kTaskkill = R"(C:\Windows\System32\taskkill.exe)";

/// What one run reported, in order.
struct Record {
    // Interleaves every callback in call order, so a test can check sequence as well as content.
    std::vector<std::string> events; ///< "progress N", "print TEXT", "shell LINE", "success", "failure TEXT"
    std::vector<int> progress;
    std::vector<std::string> printed;
    std::vector<std::string> commands;
    std::vector<std::string> failures;
    // Counted rather than flagged, so a second success call would show.
    int successes = 0;
};

/// A job whose shell only records its command lines and whose listing comes in name order, so
/// that "the second file" means the same on every file system.
InstallJob recording_job(Record& r, const std::string& payload, const std::string& target)
{
    InstallJob job;
    job.old_file = payload;
    job.new_file = target;
    job.exe_name = "VtLauncher.exe";
    job.taskkill_exe_path = kTaskkill;
    // Every callback captures r by reference, so r must outlive the job and its run.
    job.progress = [&r](int p) {
        r.progress.push_back(p);
        r.events.push_back("progress " + std::to_string(p));
    };
    job.print = [&r](const std::string& line) {
        r.printed.push_back(line);
        r.events.push_back("print " + line);
    };
    job.shell = [&r](const std::string& line) {
        r.commands.push_back(line);
        r.events.push_back("shell " + line);
        // Reports a nonzero status for every command; the copy tests still reach copying, so the
        // status does not stop the install.
        return 1;
    };
    job.succeeded = [&r] {
        ++r.successes;
        r.events.push_back("success");
    };
    job.failed = [&r](const std::string& why) {
        r.failures.push_back(why);
        r.events.push_back("failure " + why);
    };
    job.list_folder = [](const std::string& folder) {
        auto names = platform::list_folder(folder);
        std::sort(names.begin(), names.end());
        return names;
    };
    return job;
}

std::vector<std::string> expected_commands(const std::string& target)
{
    // Two blanks come before the image name; the comparison is exact, so the spacing must match
    // what the job issues.
    const std::string kill = std::string(kTaskkill) + " /T /F /IM  ";
    // Four image names are ended in this order, then the target is removed with rd quiet and
    // recursive, quoted because the path may hold blanks.
    return { kill + "VtLauncher.exe", kill + "VtClient.exe", kill + "VtClientServer.exe", kill + "SceneProbe.exe",
             "rd /q /s \"" + target + "\"" };
}

class InstallRun : public testing::Test
{
protected:
    TempDir tmp;
    std::string payload = join(tmp.path(), "payload");
    // Two levels that do not exist yet, so the install has to create the target itself.
    std::string target = join(tmp.path(), "out", "VtClient");
    Record r;
};

TEST_F(InstallRun, PayloadWithoutFilesFailsBeforeTheOldClientIsTouched)
{
    // The payload holds only empty folders, which counts as holding no files.
    tree::make_folder(join(payload, "empty", "deeper"));
    tree::make_folder(join(payload, "also empty"));
    tree::put(join(target, "VtLauncher.exe"), "old client");

    recording_job(r, payload, target).run();

    EXPECT_THAT(r.failures, ElementsAre(HasSubstr("holds no files")));
    // The failure comes before any command or progress call, so the old client is left as it was.
    EXPECT_TRUE(r.commands.empty());
    EXPECT_TRUE(r.progress.empty());
    EXPECT_EQ(r.successes, 0);
    EXPECT_EQ(tree::get(join(target, "VtLauncher.exe")), "old client");
}

TEST_F(InstallRun, SingleFilePayloadLandsInTheTargetUnderItsOwnName)
{
    const std::string file = join(tmp.path(), "VtLauncher.exe");
    tree::put(file, "launcher");

    // The payload path names a single file, not a folder.
    InstallJob job = recording_job(r, file, target);
    job.run();

    EXPECT_EQ(tree::get(join(target, "VtLauncher.exe")), "launcher");
    // One file gives one progress call, at 100.
    EXPECT_THAT(r.progress, ElementsAre(100));
    EXPECT_EQ(r.successes, 1);
    // current_local_files holds the payload paths in normalized form.
    EXPECT_THAT(job.current_local_files, ElementsAre(winpath::normalize(file)));
}

struct CopyFailureRow {
    const char* name;
    /// Makes b.txt of the payload fail in both passes; may replace the job's shell.
    std::function<void(InstallJob& job, const std::string& payload, const std::string& target)> make;
    /// The path that the system's error names, below the scratch folder.
    std::function<std::string(const std::string& payload, const std::string& target)> named;
};

void PrintTo(const CopyFailureRow& row, std::ostream* os)
{
    *os << row.name;
}

class CopyFailure : public InstallRun, public testing::WithParamInterface<CopyFailureRow>
{
};

TEST_P(CopyFailure, MakesTheInstallAFailureThatNamesTheFileAndEndsWithWhy)
{
    tree::put(join(payload, "a.txt"), "A");
    tree::put(join(payload, "b.txt"), "B");
    tree::put(join(payload, "c.txt"), "C");
    InstallJob job = recording_job(r, payload, target);
    // The row may wrap the shell or put an obstacle in the target before the run starts.
    GetParam().make(job, payload, target);

    job.run();

    EXPECT_EQ(r.commands, expected_commands(target));
    // Each attempt's error is printed as the system gives it; the outcome is the receiver's to tell, once.
    ASSERT_EQ(r.printed.size(), 2u);
    // Both attempts on b.txt print the same text, so the retry pass meets the same error.
    EXPECT_EQ(r.printed[0], r.printed[1]);
    const std::string named = winpath::normalize(GetParam().named(payload, target));
    // Each printed line is the system's cause, then ": " and the host form of the path it named;
    // cutting that suffix leaves the cause alone.
    const std::string at = ": " + platform::host_path(named);
    ASSERT_THAT(r.printed[0], EndsWith(at));
    const std::string cause = r.printed[0].substr(0, r.printed[0].size() - at.size());
    // Why comes last, where a line shortened in its paths still shows it.
    const std::string why = "1 file could not be copied: " + InstallJob::quoted(join(target, "b.txt")) + "; "
        + InstallJob::quoted(named) + ": " + cause;
    // Skips the four kill commands and the rd command, the five shell events before copying.
    const std::vector<std::string> after_shell(r.events.begin() + 5, r.events.end());
    // Progress is reported once per file, whether or not its copy worked: a.txt gives 33; b.txt
    // fails, prints, and still gives 66; c.txt gives 100. The retry pass tries only b.txt, prints
    // again without more progress, and a single failure follows.
    EXPECT_THAT(after_shell,
                ElementsAre("progress 33", "print " + r.printed[0], "progress 66", "progress 100",
                            "print " + r.printed[0], "failure " + why));
    // The files around the failed one are still installed.
    EXPECT_EQ(tree::get(join(target, "a.txt")), "A");
    EXPECT_EQ(tree::get(join(target, "c.txt")), "C");
}

INSTANTIATE_TEST_SUITE_P(
    Worker, CopyFailure,
    testing::Values(
        // The error names the payload file.
        CopyFailureRow{ "PayloadFileGoneWhileTheOldClientWasRemoved",
                        [](InstallJob& job, const std::string& payload, const std::string&) {
                            // Wraps the recording shell so that b.txt vanishes from the payload
                            // while the old client is cleared, after the listing was taken.
                            job.shell = [shell = job.shell, payload](const std::string& line) {
                                std::filesystem::remove(tree::host(join(payload, "b.txt")));
                                return shell(line);
                            };
                        },
                        [](const std::string& payload, const std::string&) { return join(payload, "b.txt"); } },
        // A folder that cannot be replaced by a file: the error names the place inside it that the copy went for.
        CopyFailureRow{ "FolderInTheFilesPlace",
                        [](InstallJob&, const std::string&, const std::string& target) {
                            // Copying onto a folder named b.txt goes into it, as a TargetTree copy
                            // onto a folder does, and there meets the inner folder b.txt.
                            tree::make_folder(join(target, "b.txt", "b.txt"));
                        },
                        [](const std::string&, const std::string& target) { return join(target, "b.txt", "b.txt"); } }),
    [](const testing::TestParamInfo<CopyFailureRow>& info) { return std::string(info.param.name); });

TEST_F(InstallRun, FileThatFailsOnlyOnceStillCompletes)
{
    tree::put(join(payload, "a.txt"), "A");
    tree::put(join(payload, "b.txt"), "B");
    // A folder named a.txt, holding an a.txt, blocks the first file as in the row above.
    tree::make_folder(join(target, "a.txt", "a.txt"));
    InstallJob job = recording_job(r, payload, target);
    // The obstacle goes while the pass runs on, as a file in use is let go.
    job.progress = [&](int p) {
        r.progress.push_back(p);
        std::filesystem::remove_all(tree::host(join(target, "a.txt")));
    };

    job.run();

    // One printed error from the first attempt, then the retry succeeds, so no failure is
    // reported.
    EXPECT_EQ(r.printed.size(), 1u);
    EXPECT_EQ(r.successes, 1);
    EXPECT_TRUE(r.failures.empty());
    EXPECT_EQ(tree::get(join(target, "a.txt")), "A");
}

// Input for copy_failure_text: names f1 to fN are made from count, and first_why is the cause of
// the first failure.
struct MissingRow {
    const char* name;
    std::size_t count;
    std::string first_why;
    const char* expected;
};

void PrintTo(const MissingRow& row, std::ostream* os)
{
    *os << row.name;
}

class CopyFailureText : public testing::TestWithParam<MissingRow>
{
};

TEST_P(CopyFailureText, CountsAllNamesTheFirstThreeAndEndsWithWhyTheFirstFailed)
{
    std::vector<std::string> missing;
    for (std::size_t i = 0; i < GetParam().count; ++i) {
        missing.push_back("f" + std::to_string(i + 1));
    }
    EXPECT_EQ(InstallJob::copy_failure_text(missing, GetParam().first_why), GetParam().expected);
}

// At most three names are shown, the rest as "and N more"; "the first:" appears only when more
// than one file is missing; an empty cause drops the part after the names.
INSTANTIATE_TEST_SUITE_P(
    Worker, CopyFailureText,
    testing::Values(MissingRow{ "One", 1, "[Errno 28] No space left on device",
                                "1 file could not be copied: \"f1\"; [Errno 28] No space left on device" },
                    MissingRow{ "OneWhosePayloadFileFailed", 1, "\"p1\": [Errno 13] Permission denied",
                                "1 file could not be copied: \"f1\"; \"p1\": [Errno 13] Permission denied" },
                    MissingRow{
                        "Three", 3, "\"p1\": [Errno 13] Permission denied",
                        "3 files could not be copied: \"f1\", \"f2\", \"f3\"; the first: \"p1\": [Errno 13] Permission "
                        "denied" },
                    MissingRow{ "Five", 5, "[Errno 5] Input/output error",
                                "5 files could not be copied: \"f1\", \"f2\", \"f3\" and 2 more; the first: [Errno 5] "
                                "Input/output error" },
                    MissingRow{ "NothingToSayWhy", 2, "", "2 files could not be copied: \"f1\", \"f2\"" }),
    [](const testing::TestParamInfo<MissingRow>& info) { return std::string(info.param.name); });

TEST(Printable, WritesOutEveryControlCharacter)
{
    // The NUL is appended on its own because a string literal would end there. Line end, carriage
    // return, tab and NUL become letter escapes, other control characters (DEL included) become \x
    // with two hex digits, and the CJK character passes through unchanged.
    EXPECT_EQ(InstallJob::printable(std::string("C:\\p\n\r\t") + '\0' + "\x1b\x7f\u6e32"),
              "C:\\p\\n\\r\\t\\0\\x1b\\x7f\u6e32");
}

TEST_F(InstallRun, ProgressOfManyFilesStartsAtZeroAndEndsAtHundred)
{
    // With 250 files, the early percentages truncate to 0, since 1 of 250 is 0.4 percent.
    for (int i = 0; i < 250; ++i) {
        tree::put(join(payload, "f" + std::to_string(i)));
    }

    recording_job(r, payload, target).run();

    // One progress call per file.
    ASSERT_EQ(r.progress.size(), 250u);
    EXPECT_EQ(r.progress.front(), 0);
    EXPECT_EQ(r.progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(r.progress.begin(), r.progress.end()));
    EXPECT_EQ(tree::entries(target).size(), 250u);
}

TEST_F(InstallRun, NestedBlankAndChineseNamesLandAtTheSameRelativePlaces)
{
    tree::put(join(payload, "VtLauncher.exe"), "1");
    tree::put(join(payload, "bin", "plug ins", "渲染 插件.dll"), "2");
    tree::put(join(payload, "资源", "图片", "logo.png"), "3");
    // The hidden file is copied, but the empty logs/empty is not created in the target, since only
    // folders that lead to files appear.
    tree::put(join(payload, ".hidden"), "4");
    tree::make_folder(join(payload, "logs", "empty"));

    InstallJob job = recording_job(r, payload, target);
    job.run();

    // tree::entries marks folders with a trailing slash.
    EXPECT_EQ(tree::entries(target),
              (std::set<std::string>{ "VtLauncher.exe", "bin/", "bin/plug ins/", "bin/plug ins/渲染 插件.dll", "资源/",
                                      "资源/图片/", "资源/图片/logo.png", ".hidden" }));
    EXPECT_EQ(tree::get(join(target, "bin", "plug ins", "渲染 插件.dll")), "2");
    for (const std::string& file : job.current_local_files) {
        // rfind at position 0 is a prefix test: every recorded local file lies below the
        // normalized payload path.
        EXPECT_EQ(file.rfind(winpath::normalize(payload), 0), 0u) << file;
    }
}

TEST_F(InstallRun, OnlyTheLeadingOccurrenceOfThePayloadPathIsCut)
{
    // Without a drive, the normalized path starts with a separator, so appending it after "sub"
    // nests it as further folders.
    const std::string text = winpath::normalize(payload);
    if (text.find(':') != std::string::npos) {
        GTEST_SKIP() << "a path with a drive cannot occur again inside another path";
    }
    // The payload's own path text appears once more deeper inside the payload.
    tree::put(join(payload, "sub") + text + "\\f.txt", "deep");

    recording_job(r, payload, target).run();

    // The repeated text survives in the target path, so only the leading payload prefix was
    // replaced.
    EXPECT_EQ(tree::get(join(target, "sub") + text + "\\f.txt"), "deep");
}

TEST_F(InstallRun, ReadOnlyFileLeftByAnEarlierInstallIsReplaced)
{
    tree::put(join(payload, "a.dll"), "new");
    tree::put(join(target, "a.dll"), "old");
    namespace fs = std::filesystem;
    // Clears every write bit of the file left by the earlier install.
    fs::permissions(tree::host(join(target, "a.dll")),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);

    recording_job(r, payload, target).run();

    EXPECT_EQ(tree::get(join(target, "a.dll")), "new");
    // The read-only file is replaced on the first attempt, so nothing is printed.
    EXPECT_TRUE(r.printed.empty());
}

TEST_F(InstallRun, CommandThatCannotRunEndsTheClearStepButTheCopyGoesOn)
{
    tree::put(join(payload, "a.txt"), "A");
    InstallJob job = recording_job(r, payload, target);
    job.shell = [&](const std::string& line) {
        r.commands.push_back(line);
        // The second command, which ends the second process name, throws.
        if (r.commands.size() == 2) {
            throw platform::Error("cmd.exe cannot be started");
        }
        return 0;
    };

    job.run();

    // No command follows the one that threw, so the rest of clearing, rd included, is skipped.
    EXPECT_EQ(r.commands.size(), 2u);
    // The error is printed rather than made a failure, and the copy still completes.
    EXPECT_THAT(r.printed, ElementsAre("cmd.exe cannot be started"));
    EXPECT_EQ(tree::get(join(target, "a.txt")), "A");
    EXPECT_EQ(r.successes, 1);
}

TEST_F(InstallRun, ListingErrorFailsBeforeAnythingIsEndedOrRemoved)
{
    tree::put(join(payload, "a.txt"));
    tree::put(join(payload, "sub", "b.txt"));
    tree::put(join(target, "old.txt"));
    InstallJob job = recording_job(r, payload, target);
    // Listing fails only for the sub folder, which the job reaches by descending.
    job.list_folder = [](const std::string& folder) -> std::vector<std::string> {
        if (folder.find("sub") != std::string::npos) {
            throw platform::Error("Access is denied: " + folder);
        }
        return platform::list_folder(folder);
    };

    job.run();

    // The whole payload is listed before any process is ended, so a listing error leaves old.txt
    // in place.
    EXPECT_THAT(r.failures, ElementsAre(HasSubstr("Access is denied")));
    EXPECT_TRUE(r.printed.empty());
    EXPECT_TRUE(r.commands.empty());
    EXPECT_EQ(r.successes, 0);
    EXPECT_TRUE(tree::exists(join(target, "old.txt")));
}

TEST_F(InstallRun, FolderErrorStopsTheCopyWithoutRetryOrCompletion)
{
    tree::put(join(payload, "a", "1.txt"));
    tree::put(join(payload, "b", "c", "2.txt"));
    // A file where the target needs the folder "b".
    tree::put(join(target, "b"), "in the way");

    // a/1.txt is copied first in name order and gives 50; creating folder b then fails on the file
    // in its place, with no print, no retry and a single failure.
    recording_job(r, payload, target).run();

    ASSERT_EQ(r.failures.size(), 1u);
    EXPECT_TRUE(r.printed.empty());
    EXPECT_THAT(r.progress, ElementsAre(50));
    EXPECT_EQ(r.successes, 0);
    EXPECT_TRUE(tree::exists(join(target, "a", "1.txt")));
}

TEST_F(InstallRun, PayloadPathNamingNothingFailsBeforeAnythingIsEnded)
{
    tree::put(join(payload, "a.txt"));

    // A path with a trailing line end, a missing path and the empty string each fail by
    // themselves, before any command.
    for (const std::string& given : { payload + "\n", join(tmp.path(), "missing"), std::string() }) {
        // A fresh Record per case, so counts do not carry over between cases.
        Record rec;
        recording_job(rec, given, target).run();
        EXPECT_EQ(rec.failures.size(), 1u) << given;
        EXPECT_TRUE(rec.commands.empty()) << given;
        EXPECT_EQ(rec.successes, 0) << given;
    }
}

TEST_F(InstallRun, APayloadPathWithALineEndIsNamedInWindowsFormAsEveryOtherIs)
{
    // As a pointer file written on this host names it, with its line end.
    recording_job(r, "C:/Users/u/payload\r\n", target).run();

    // The failure shows the path with its slashes turned into backslashes, while the CR LF stays
    // as raw characters.
    EXPECT_THAT(r.failures,
                ElementsAre(R"(the payload folder "C:\Users\u\payload)"
                            "\r\n"
                            R"(" holds a control character)"));
}

TEST_F(InstallRun, AFailureWithNobodyToReceiveItIsPrinted)
{
    InstallJob job = recording_job(r, join(tmp.path(), "missing"), target);
    // With no failure receiver set, the failure text goes to print instead.
    job.failed = nullptr;

    job.run();

    EXPECT_THAT(r.printed, ElementsAre(HasSubstr("does not exist")));
    EXPECT_TRUE(r.commands.empty());
}

TEST_F(InstallRun, WorkerIssuesTheConfiguredCommandLines)
{
    ConfigInputs in;
    in.appdata = R"(D:\Data)";
    in.is_folder = [](const std::string&) { return true; };
    in.login_name = [] { return std::string("u"); };
    in.full_path = [](const std::string& p) { return p; };
    in.executable_folder = R"(D:\Setup)";
    // The job below sets neither exe_name nor taskkill_exe_path, yet it issues the same commands
    // as recording_job's, once the configuration from make_config has been fixed.
    fix_config(make_config(in));
    tree::put(join(payload, "a.txt"));
    const std::string spaced = join(tmp.path(), "my games", "VtClient");

    InstallJob job;
    job.old_file = payload;
    job.new_file = spaced;
    job.shell = [&](const std::string& line) {
        r.commands.push_back(line);
        return 0;
    };
    job.run();

    // The rd line quotes the target, whose "my games" folder holds a blank.
    EXPECT_THAT(r.commands,
                ElementsAre(R"(C:\Windows\System32\taskkill.exe /T /F /IM  VtLauncher.exe)",
                            R"(C:\Windows\System32\taskkill.exe /T /F /IM  VtClient.exe)",
                            R"(C:\Windows\System32\taskkill.exe /T /F /IM  VtClientServer.exe)",
                            R"(C:\Windows\System32\taskkill.exe /T /F /IM  SceneProbe.exe)",
                            "rd /q /s \"" + spaced + "\""));
}

TEST_F(InstallRun, RemovalTakesExactlyTheTargetTreeWhosePathHoldsBlanks)
{
    const std::string base = join(tmp.path(), "my games");
    const std::string client = join(base, "VtClient");
    tree::put(join(client, "a.txt"));
    tree::put(join(client, "sub dir", "b.txt"));
    tree::put(join(base, "VtClient2", "c.txt"));
    // Neighbors share a prefix with the target: a sibling with a longer name, a file named like
    // the folder plus .txt, and a folder named for the text before the blank; all must survive.
    tree::put(join(base, "VtClient.txt"));
    tree::put(join(tmp.path(), "my", "d.txt"));

    InstallJob job;
    // Only the removal goes to the real command shell: ending processes by name would reach
    // programs of the machine that this test did not start.
    job.shell = [](const std::string& line) { return line.rfind("rd ", 0) == 0 ? platform::run_shell(line) : 0; };
    job.exe_name = "VtLauncher.exe";
    job.taskkill_exe_path = kTaskkill;
    job.print = [](const std::string&) {};
    // clear_installed is called directly, with no payload.
    job.clear_installed(client);

    // Only the client folder and its contents are gone; its parent folder stays.
    EXPECT_EQ(tree::entries(tmp.path()),
              (std::set<std::string>{ "my games/", "my games/VtClient2/", "my games/VtClient2/c.txt",
                                      "my games/VtClient.txt", "my/", "my/d.txt" }));
}

struct GuardRow {
    const char* name;
    std::string payload; ///< relative to the scratch folder
    std::string target; ///< relative to the scratch folder; "" stays empty
};

void PrintTo(const GuardRow& row, std::ostream* os)
{
    *os << row.name;
}

class RefusedTarget : public testing::TestWithParam<GuardRow>
{
};

TEST_P(RefusedTarget, NothingIsEndedRemovedOrCopied)
{
    TempDir tmp;
    const std::string payload = join(tmp.path(), GetParam().payload);
    // An empty target stays empty rather than being joined to the scratch folder, which would name
    // the scratch folder itself.
    const std::string target = GetParam().target.empty() ? "" : join(tmp.path(), GetParam().target);
    tree::put(join(payload, "keep.txt"), "payload");
    // A snapshot of the whole scratch tree, to prove the run changed nothing.
    const auto before = tree::entries(tmp.path());
    Record r;

    recording_job(r, payload, target).run();

    EXPECT_THAT(r.failures, ElementsAre(HasSubstr("refusing")));
    EXPECT_TRUE(r.commands.empty());
    EXPECT_TRUE(r.progress.empty());
    EXPECT_EQ(r.successes, 0);
    EXPECT_EQ(tree::entries(tmp.path()), before);
    EXPECT_EQ(tree::get(join(payload, "keep.txt")), "payload");
}

// Targets refused: empty, not named as a client folder, the payload itself in another case,
// holding or held by the payload, holding a %NAME%, holding a quote, or leading out of a client
// folder with "..".
INSTANTIATE_TEST_SUITE_P(Worker, RefusedTarget,
                         testing::Values(GuardRow{ "Empty", "payload", "" },
                                         GuardRow{ "NotAClientFolder", "payload", "games" },
                                         GuardRow{ "IsThePayload", "VtClient", "vtclient" },
                                         GuardRow{ "HoldsThePayload", R"(VtClient\payload)", "VtClient" },
                                         GuardRow{ "InsideThePayload", "payload", R"(payload\VtClient)" },
                                         GuardRow{ "EnvironmentVariable", "payload", R"(%PATH%\VtClient)" },
                                         GuardRow{ "Quote", "payload", "a\"b\\VtClient" },
                                         GuardRow{ "ParentOfAClientFolder", "payload", R"(x\VtClient\..)" }),
                         [](const testing::TestParamInfo<GuardRow>& info) { return std::string(info.param.name); });

struct RefusalRow {
    const char* name;
    std::string target;
    std::string payload;
    bool refused;
};

void PrintTo(const RefusalRow& row, std::ostream* os)
{
    *os << row.name;
}

class TargetCheck : public testing::TestWithParam<RefusalRow>
{
};

TEST_P(TargetCheck, RefusesOnlyUnsafeTargets)
{
    const auto& row = GetParam();
    // refusal returns its reason text, which is empty when the target is accepted.
    EXPECT_EQ(!InstallJob::refusal(row.target, row.payload).empty(), row.refused);
}

// Accepted targets end in the client folder name, in any case or slash form, on a drive or a
// share. Comparisons with the payload go by whole path components, so D:\pay2 is not below D:\pay
// and a name with a 2 added is a different folder.
INSTANTIATE_TEST_SUITE_P(
    Worker, TargetCheck,
    testing::Values(RefusalRow{ "DefaultTarget", R"(C:\Users\u\AppData\Roaming\Vantora\VtClient)", R"(D:\payload)",
                                false },
                    RefusalRow{ "ChosenFolder", R"(D:\my games\VtClient)", R"(D:\payload)", false },
                    RefusalRow{ "SlashesAndOtherCase", "D:/Games/vtclient", R"(D:\payload)", false },
                    RefusalRow{ "ShareFolder", R"(\\server\share\VtClient)", R"(D:\payload)", false },
                    RefusalRow{ "SiblingWithCommonPrefix", R"(D:\pay2\VtClient)", R"(D:\pay)", false },
                    RefusalRow{ "ClientFolderBesideThePayload", R"(D:\x\VtClient)", R"(D:\x\VtClient2)", false },
                    RefusalRow{ "DriveRoot", R"(D:\)", R"(C:\payload)", true },
                    RefusalRow{ "BareDrive", "D:", R"(C:\payload)", true },
                    RefusalRow{ "ShareRoot", R"(\\server\VtClient)", R"(C:\payload)", true },
                    RefusalRow{ "OtherFolder", R"(D:\Games)", R"(C:\payload)", true },
                    RefusalRow{ "DotDotOutOfTheClient", R"(D:\Games\VtClient\..)", R"(C:\payload)", true },
                    RefusalRow{ "PayloadInOtherCase", R"(d:\x\VTCLIENT)", R"(D:\X\VtClient)", true },
                    RefusalRow{ "PayloadBelow", R"(D:\VtClient)", R"(d:\vtclient\payload)", true },
                    RefusalRow{ "PayloadOnTheDriveRoot", R"(D:\x\VtClient)", R"(D:\)", true },
                    RefusalRow{ "LineEnd", "D:\\x\nD:\\VtClient", R"(C:\payload)", true }),
    [](const testing::TestParamInfo<RefusalRow>& info) { return std::string(info.param.name); });

struct ShellPercentRow {
    const char* name;
    std::string folder; ///< below the scratch folder; the client folder is its VtClient
    /// The %NAME% that the refusal names; empty where the install goes ahead.
    std::string names;
};

void PrintTo(const ShellPercentRow& row, std::ostream* os)
{
    *os << row.name;
}

class PercentInTheTarget : public testing::TestWithParam<ShellPercentRow>
{
};

// "rd" runs in a shell whose environment the installer cannot know: the shell sets PROMPT for itself, and a name
// unset now may be set when it runs. A name it expands would make it remove another folder.
TEST_P(PercentInTheTarget, TwoPercentSignsAroundANameAreRefusedWhateverTheEnvironmentHolds)
{
    TempDir tmp;
    const std::string payload = join(tmp.path(), "payload");
    const std::string target = join(tmp.path(), GetParam().folder, "VtClient");
    tree::put(join(payload, "VtLauncher.exe"), "new");
    const auto before = tree::entries(tmp.path());
    Record r;

    recording_job(r, payload, target).run();

    // An empty names field means the install runs to the end.
    if (GetParam().names.empty()) {
        EXPECT_THAT(r.failures, ElementsAre());
        EXPECT_EQ(r.commands, expected_commands(target));
        EXPECT_EQ(tree::get(join(target, "VtLauncher.exe")), "new");
    } else {
        EXPECT_THAT(r.failures, ElementsAre(HasSubstr("the command shell may read " + GetParam().names + " in it")));
        EXPECT_TRUE(r.commands.empty());
        EXPECT_EQ(tree::entries(tmp.path()), before);
    }
}

// Any two successive percent signs with at least one character between them name something, even
// when the first also closes an empty %% before it; in a%%b%c that gives %b%. Where several names
// occur, the refusal message must name the first; a lone sign or a run of them names nothing.
INSTANTIATE_TEST_SUITE_P(
    Worker, PercentInTheTarget,
    testing::Values(ShellPercentRow{ "NameTheShellSetsForItself", "a%PROMPT%b", "%PROMPT%" },
                    ShellPercentRow{ "NameOfOneLetter", "%x%", "%x%" },
                    ShellPercentRow{ "UnsetName", "%VT_UNSET_4711%", "%VT_UNSET_4711%" },
                    ShellPercentRow{ "SetName", "%PATH%", "%PATH%" },
                    ShellPercentRow{ "ShellsOwnDynamicName", "%CD%", "%CD%" },
                    ShellPercentRow{ "PartOfAVariable", "x%PATH:~0,1%", "%PATH:~0,1%" },
                    // Names may hold a separator.
                    ShellPercentRow{ "AcrossTwoFolders", R"(a%b\c%d)", R"(%b\c%)" },
                    ShellPercentRow{ "ThreeAroundTwoNames", "a%b%c%d", "%b%" },
                    ShellPercentRow{ "NameAfterAPair", "a%%b%c", "%b%" },
                    ShellPercentRow{ "OnePercentSign", "50%off", "" }, ShellPercentRow{ "PercentSignAlone", "%", "" },
                    ShellPercentRow{ "TwoInARow", "a%%b", "" }, ShellPercentRow{ "ThreeInARow", "a%%%b", "" }),
    [](const testing::TestParamInfo<ShellPercentRow>& info) { return std::string(info.param.name); });

struct TargetRow {
    const char* name;
    std::string old_file;
    std::string new_file;
    std::string file;
    std::string expected;
};

void PrintTo(const TargetRow& row, std::ostream* os)
{
    *os << row.name;
}

class TargetPath : public testing::TestWithParam<TargetRow>
{
};

TEST_P(TargetPath, KeepsTheRelativePlace)
{
    const auto& row = GetParam();
    EXPECT_EQ(InstallJob::target_path(row.old_file, row.new_file, row.file), row.expected);
}

// Cutting D:\p from D:\p\a\b.txt leaves \a\b.txt, which is appended to the target. A payload that
// is itself the file maps to the target with a trailing separator, and payload text repeated
// deeper in the path is kept.
INSTANTIATE_TEST_SUITE_P(
    Worker, TargetPath,
    testing::Values(
        TargetRow{ "Nested", R"(D:\p)", R"(E:\VtClient)", R"(D:\p\a\b.txt)", R"(E:\VtClient\a\b.txt)" },
        TargetRow{ "TargetEndsWithSeparator", R"(D:\p)", R"(E:\VtClient\)", R"(D:\p\a.txt)", R"(E:\VtClient\a.txt)" },
        TargetRow{ "PayloadIsTheFile", R"(D:\p\a.exe)", R"(E:\VtClient)", R"(D:\p\a.exe)", R"(E:\VtClient\)" },
        TargetRow{ "PayloadOnADriveRoot", R"(D:\)", R"(E:\VtClient)", R"(D:\a.txt)", R"(E:\VtClient\a.txt)" },
        TargetRow{ "PayloadTextRepeatsInside", R"(\p)", R"(E:\VtClient)", R"(\p\x\p\y.txt)",
                   R"(E:\VtClient\x\p\y.txt)" }),
    [](const testing::TestParamInfo<TargetRow>& info) { return std::string(info.param.name); });

struct PercentRow {
    const char* name;
    long long amn;
    long long total;
    int expected;
};

void PrintTo(const PercentRow& row, std::ostream* os)
{
    *os << row.name;
}

class Percent : public testing::TestWithParam<PercentRow>
{
};

TEST_P(Percent, IsTruncatedAndClamped)
{
    EXPECT_EQ(InstallJob::progress_percent(GetParam().amn, GetParam().total), GetParam().expected);
}

// Truncation gives 66, not 67, for 2 of 3; results are clamped to 0 through 100, and a total of
// zero gives 0 when nothing is done and 100 otherwise.
INSTANTIATE_TEST_SUITE_P(Worker, Percent,
                         testing::Values(PercentRow{ "OneOfThree", 1, 3, 33 }, PercentRow{ "TwoOfThree", 2, 3, 66 },
                                         PercentRow{ "All", 3, 3, 100 }, PercentRow{ "FirstOf250", 1, 250, 0 },
                                         PercentRow{ "Over", 4, 3, 100 }, PercentRow{ "Negative", -1, 3, 0 },
                                         PercentRow{ "NothingOfNothing", 0, 0, 0 },
                                         PercentRow{ "SomethingOfNothing", 2, 0, 100 }),
                         [](const testing::TestParamInfo<PercentRow>& info) { return std::string(info.param.name); });

class ProcessKill : public testing::Test
{
protected:
    // 1 starts the client (10) and an unrelated program (11); the client has a child 20 named
    // like itself and a grandchild 21.
    std::vector<platform::ProcessInfo> table{ { "explorer.exe", 1, 0 },   { "VtClient.exe", 10, 1 },
                                              { "editor.exe", 11, 1 },    { "VtClient.exe", 20, 10 },
                                              { "crashpad.exe", 21, 20 }, { "vtclient.exe", 30, 1 } };
    std::vector<std::uint32_t> killed;
    std::vector<std::string> printed;

    InstallJob job()
    {
        InstallJob j;
        // The table is returned as it stands.
        j.list_processes = [this] { return table; };
        // A depth-first walk over parent links from id, collecting every descendant but not id
        // itself.
        j.list_descendants = [this](std::uint32_t id) {
            std::vector<std::uint32_t> out;
            std::vector<std::uint32_t> open{ id };
            while (!open.empty()) {
                const auto parent = open.back();
                open.pop_back();
                for (const auto& p : table) {
                    if (p.parent_id == parent) {
                        out.push_back(p.id);
                        open.push_back(p.id);
                    }
                }
            }
            return out;
        };
        // kill only records, so nothing real is ended.
        j.kill = [this](std::uint32_t id) { killed.push_back(id); };
        j.print = [this](const std::string& line) { printed.push_back(line); };
        return j;
    }
};

TEST_F(ProcessKill, EndsNamedProcessesAndTheirOwnDescendantsOnce)
{
    job().process_kill({ "VtClient.exe" });

    // 10 and 20 match by name and 21 as 20's child; 30, named in lower case, is not ended; 20,
    // both named and a descendant, is ended once; the unrelated 11 is untouched.
    EXPECT_THAT(killed, testing::UnorderedElementsAre(10u, 20u, 21u));
    EXPECT_TRUE(printed.empty());
}

TEST_F(ProcessKill, FirstErrorEndsTheOperationAndIsPrinted)
{
    InstallJob j = job();
    j.kill = [this](std::uint32_t id) {
        killed.push_back(id);
        throw platform::Error("Access is denied.");
    };

    j.process_kill({ "VtClient.exe" });

    // The first kill throws, so no other process is tried, and the error text is printed as given.
    EXPECT_THAT(killed, ElementsAre(10u));
    EXPECT_THAT(printed, ElementsAre("Access is denied."));
}

} // namespace
