#include "installer/InstallJob.h"

#include "JobRun.h"
#include "TestSupport.h"
#include "Tree.h"
#include "platform/WinPath.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>

#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using winpath::join;
namespace fs = std::filesystem;

namespace
{

/// Runs `body` as the unprivileged user where the test runs as root, which may read anything. `body` answers ""
/// when all went as expected, else what it met, and the answer comes back through a pipe, so that a failure
/// shows the message the user got.
std::string as_user(const std::function<std::string()>& body)
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) {
        return std::string("pipe: ") + std::strerror(errno);
    }
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_fds[0]);
        std::string said;
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
            said = std::string("cannot become an unprivileged user: ") + std::strerror(errno);
        } else {
            try {
                said = body();
            } catch (const std::exception& e) {
                said = std::string("uncaught: ") + e.what();
            }
        }
        ssize_t ignored = write(pipe_fds[1], said.data(), said.size());
        (void)ignored;
        _exit(0);
    }
    close(pipe_fds[1]);
    std::string said;
    char buf[4096];
    for (ssize_t n; (n = read(pipe_fds[0], buf, sizeof buf)) > 0;) {
        said.append(buf, static_cast<std::size_t>(n));
    }
    close(pipe_fds[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        said += "the child ended with status " + std::to_string(status);
    }
    return said;
}

/// What a run reported, for a failure message.
std::string described(const Outcome& o)
{
    std::string text = std::to_string(o.successes) + " successes";
    for (const std::string& f : o.failures) {
        text += "\nfailure: " + f;
    }
    for (const std::string& c : o.commands) {
        text += "\ncommand: " + c;
    }
    return text;
}

/// "" when the job, run as the unprivileged user (root searches any folder), failed naming `says` with nothing
/// reaching the shell; else what it did.
std::string fails_saying(const std::string& payload, const std::string& target, const std::string& says)
{
    return as_user([&] {
        const Outcome o = run_job(payload, target);
        const bool ok = o.successes == 0 && o.failures.size() == 1 && o.failures.front().find(says) != std::string::npos
            && o.commands.empty();
        return ok ? std::string() : "expected one failure naming \"" + says + "\", got " + described(o);
    });
}

struct BadEntryRow {
    const char* name;
    std::function<void(const std::string& payload_host)> make;
    const char* says;
};

void PrintTo(const BadEntryRow& row, std::ostream* os)
{
    *os << row.name;
}

class BadPayloadEntry : public testing::TestWithParam<BadEntryRow>
{
};

TEST_P(BadPayloadEntry, EndsTheRunNamingItBeforeTheOldClientIsTouched)
{
    TempDir tmp;
    const std::string payload = join(tmp.path(), "payload");
    const std::string target = join(tmp.path(), "out", "VtClient");
    tree::put(join(payload, "a.txt"));
    tree::put(join(target, "VtLauncher.exe"), "old client");
    GetParam().make(tree::host(payload).string());

    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(fails_saying(payload, target, GetParam().says), "");

    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    EXPECT_EQ(tree::get(join(target, "VtLauncher.exe")), "old client");
}

INSTANTIATE_TEST_SUITE_P(
    Worker, BadPayloadEntry,
    testing::Values(
        // Windows form would read it as two parts, or as ".." and climb out of the payload.
        BadEntryRow{ "BackslashInAName", [](const std::string& p) { std::ofstream(p + "/back\\slash.txt") << "x"; },
                     "back\\slash.txt" },
        BadEntryRow{ "NameOfDotDots", [](const std::string& p) { std::ofstream(p + "/..\\..") << "x"; },
                     "cannot carry" },
        // Listed, but what is inside cannot be looked at.
        BadEntryRow{ "FolderThatCannotBeSearched",
                     [](const std::string& p) {
                         tree::put(p + "/locked/inside.txt");
                         fs::permissions(p + "/locked",
                                         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                                         fs::perm_options::replace);
                     },
                     "inside.txt" }),
    [](const testing::TestParamInfo<BadEntryRow>& info) { return std::string(info.param.name); });

// Pipes, sockets and devices are not the client's files. Opening a pipe for reading would wait for a writer
// that never comes, and reading a device may never end.
TEST(SpecialPayloadEntries, ArePassedOverUnopenedAndTheFilesBesideThemInstalled)
{
    TempDir tmp;
    const std::string payload = join(tmp.path(), "payload");
    const std::string target = join(tmp.path(), "out", "VtClient");
    tree::put(join(payload, "VtLauncher.exe"), "launcher");
    tree::put(join(payload, "sub", "beside.txt"), "beside");
    const std::string host = tree::host(payload).string();
    ASSERT_EQ(mkfifo((host + "/pipe").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", host + "/sub/zero");
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string sock_path = host + "/sub/socket";
    ASSERT_LT(sock_path.size(), sizeof address.sun_path);
    std::copy(sock_path.begin(), sock_path.end(), address.sun_path);
    ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(sock);

    const auto started = std::chrono::steady_clock::now();
    const Outcome o = run_job(payload, target);

    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(o.successes, 1) << (o.failures.empty() ? "" : o.failures.front());
    EXPECT_EQ(tree::entries(target), (std::set<std::string>{ "VtLauncher.exe", "sub/", "sub/beside.txt" }));
    EXPECT_EQ(tree::get(join(target, "sub", "beside.txt")), "beside");
}

struct UnreadableCase {
    const char* name;
    /// The folder (below the scratch folder) that the user may not enter or list.
    const char* locked;
    /// The payload folder the message names first (below the scratch folder).
    const char* named;
};

class UnreadablePayload : public testing::TestWithParam<UnreadableCase>
{
};

// A payload that the user may not read is the payload's problem, and the message says so first, naming the
// folder that failed; the system's cause ends it, where a shortened line still shows it.
TEST_P(UnreadablePayload, IsNamedAsThePayloadWithTheSystemsCauseLast)
{
    TempDir tmp;
    const std::string payload = join(tmp.path(), "private", "payload");
    const std::string target = join(tmp.path(), "out", "VtClient");
    const std::string locked = join(tmp.path(), GetParam().locked);
    const std::string named = winpath::normalize(join(tmp.path(), GetParam().named));
    tree::put(join(payload, "VtLauncher.exe"));
    tree::put(join(payload, "sub", "data.bin"));
    tree::put(join(target, "VtLauncher.exe"), "old client");
    fs::permissions(tree::host(locked), fs::perms::owner_all, fs::perm_options::replace);
    if (geteuid() != 0) {
        fs::permissions(tree::host(locked), fs::perms::none, fs::perm_options::replace);
    }

    const std::string said = as_user([&] {
        const Outcome o = run_job(payload, target);
        const std::string cause = std::strerror(EACCES);
        const bool ok = o.failures.size() == 1 && o.commands.empty()
            && o.failures.front().rfind("the payload folder " + InstallJob::quoted(named), 0) == 0
            && o.failures.front().size() > cause.size()
            && o.failures.front().compare(o.failures.front().size() - cause.size(), cause.size(), cause) == 0;
        return ok ? std::string() : "expected the payload folder first and \"" + cause + "\" last, got " + described(o);
    });
    fs::permissions(tree::host(locked), fs::perms::owner_all, fs::perm_options::replace);

    EXPECT_EQ(said, "");
    EXPECT_EQ(tree::get(join(target, "VtLauncher.exe")), "old client");
}

INSTANTIATE_TEST_SUITE_P(Worker, UnreadablePayload,
                         testing::Values(UnreadableCase{ "FolderAbove", "private", "private/payload" },
                                         UnreadableCase{ "PayloadFolder", "private/payload", "private/payload" },
                                         UnreadableCase{ "Subfolder", "private/payload/sub", "private/payload/sub" }),
                         [](const testing::TestParamInfo<UnreadableCase>& row) { return std::string(row.param.name); });

// Whether the client folder can be made where its user may not look cannot be told: refused before anything is
// ended, whatever is behind that folder.
TEST(ClientFolderBelowAFolderTheUserMayNotSearch, IsRefusedBeforeAnythingIsEnded)
{
    TempDir tmp;
    const std::string payload = join(tmp.path(), "payload");
    const std::string closed = join(tmp.path(), "closed");
    tree::put(join(payload, "VtLauncher.exe"), "new");
    tree::put(join(closed, "Apps", "VtClient", "VtLauncher.exe"), "old client");
    fs::permissions(tree::host(closed), geteuid() == 0 ? fs::perms::owner_all : fs::perms::none,
                    fs::perm_options::replace);

    for (const char* below : { R"(Apps\VtClient)", R"(new\VtClient)" }) {
        EXPECT_EQ(fails_saying(payload, join(closed, below), std::strerror(EACCES)), "") << below;
    }
    fs::permissions(tree::host(closed), fs::perms::owner_all, fs::perm_options::replace);

    EXPECT_EQ(tree::get(join(closed, "Apps", "VtClient", "VtLauncher.exe")), "old client");
}

/// The listing's bounds as the installer states them, written out rather than read from it, so that a bound
/// moved by mistake shows.
constexpr std::size_t k_most_folders = 50000;
constexpr std::size_t k_most_entries = 250000;
constexpr std::size_t k_most_text = std::size_t(64) << 20;

/// The path text of the file "f" of a deep payload folder: a power of two, so that a whole number of them
/// makes the bound of the path text.
constexpr std::size_t k_deep_file_bytes = 2048;

using Names = std::vector<std::string>;

struct BoundRow {
    const char* name;
    /// The payload folder lies deep enough that its file "f" takes k_deep_file_bytes of path text.
    bool deep;
    std::function<Names()> listing; ///< the payload folder's
    /// Where the listing stops, below the payload folder ("" for the folder itself); none when it runs to the end.
    const char* stops_at;
};

void PrintTo(const BoundRow& row, std::ostream* os)
{
    *os << row.name;
}

class ListingBound : public testing::TestWithParam<BoundRow>
{
};

// The payload folder holds the empty folder "d" and the files "f" and "ff"; a listing stand-in names them as often
// as a row says, and each name is still examined on disk. So a bound is met exactly, and within a fraction of a
// second. Not in the Windows build: under Wine, examining a folder goes through the wine server, and 50,000 of
// them take 15 to 30 seconds; what is counted is the same on every system.
TEST_P(ListingBound, HoldsAtTheBoundAndStopsTheListingOnePast)
{
    TempDir tmp;
    std::string payload = winpath::normalize(join(tmp.path(), "p"));
    if (GetParam().deep) {
        const std::size_t folder_bytes = k_deep_file_bytes - 2; // "\f" follows
        while (folder_bytes - payload.size() > 102) {
            payload = join(payload, std::string(100, 'd'));
        }
        payload = join(payload, std::string(folder_bytes - payload.size() - 1, 'e'));
    }
    tree::make_folder(join(payload, "d"));
    tree::put(join(payload, "f"));
    tree::put(join(payload, "ff"));
    const Names listing = GetParam().listing();
    InstallJob job;
    job.list_folder = [&](const std::string& folder) { return folder == payload ? listing : Names{}; };

    std::string why;
    try {
        job.get_full_files({ payload });
    } catch (const std::exception& e) {
        why = e.what();
    }

    if (const char* at = GetParam().stops_at) {
        EXPECT_THAT(why, testing::HasSubstr("far larger than any client"));
        EXPECT_THAT(why, testing::EndsWith(InstallJob::quoted(*at == 0 ? payload : join(payload, at))));
    } else {
        EXPECT_EQ(why, "");
        EXPECT_EQ(job.current_local_files.size(),
                  static_cast<std::size_t>(std::count_if(listing.begin(), listing.end(),
                                                         [](const std::string& name) { return name != "d"; })));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Worker, ListingBound,
    testing::Values(
        // The payload folder is the first folder.
        BoundRow{ "FoldersAtTheBound", false, [] { return Names(k_most_folders - 1, "d"); }, nullptr },
        BoundRow{ "FoldersPastTheBound", false, [] { return Names(k_most_folders, "d"); }, "d" },
        BoundRow{ "EntriesAtTheBound", false, [] { return Names(k_most_entries, "f"); }, nullptr },
        BoundRow{ "EntriesPastTheBound", false, [] { return Names(k_most_entries + 1, "f"); }, "" },
        BoundRow{ "PathTextAtTheBound", true, [] { return Names(k_most_text / k_deep_file_bytes, "f"); }, nullptr },
        // One byte more: "ff" in place of one "f".
        BoundRow{ "PathTextPastTheBound", true,
                  [] {
                      Names names(k_most_text / k_deep_file_bytes - 1, "f");
                      names.push_back("ff");
                      return names;
                  },
                  "ff" }),
    [](const testing::TestParamInfo<BoundRow>& info) { return std::string(info.param.name); });

// With no place to make scratch folders in, every test would wait for ever on the next name to try.
TEST(ScratchFolder, ThatCannotBeMadeFailsAtOnceSayingWhy)
{
    TempDir tmp;
    const std::string locked = tree::host(join(tmp.path(), "locked")).string();
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms(0555), fs::perm_options::replace);

    const auto started = std::chrono::steady_clock::now();
    const std::string said = as_user([&] {
        alarm(10); // a child that keeps trying ends, and the test fails instead of hanging
        setenv("TMPDIR", locked.c_str(), 1);
        try {
            TempDir never;
        } catch (const std::exception& e) {
            const std::string why = e.what();
            const bool ok
                = why.find(std::strerror(EACCES)) != std::string::npos && why.find(locked) != std::string::npos;
            return ok ? std::string()
                      : "no \"" + std::string(std::strerror(EACCES)) + "\" and " + locked + " in: " + why;
        }
        return std::string("a scratch folder was made");
    });

    EXPECT_EQ(said, "");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

} // namespace
