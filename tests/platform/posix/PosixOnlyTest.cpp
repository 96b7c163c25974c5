// What only the POSIX stand-ins can show: descriptors, signals and sessions of started programs, the process
// list, the taskkill and rd stand-ins, and symbolic links. The hive file has RegistryFileTest.cpp.
#include "PlatformTestSupport.h"
#include "TestSupport.h"

#include "installer/DiskSpace.h"
#include "platform/Error.h"
#include "platform/HostPath.h"
#include "platform/InstallLock.h"
#include "platform/Process.h"
#include "platform/System.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// --- Error texts.

TEST(ErrorText, IsTheErrnoValueThenTheSystemsMessage)
{
    EXPECT_EQ(platform::error_text(ENOENT), "[Errno 2] No such file or directory");
    EXPECT_EQ(platform::error_text(EACCES), "[Errno 13] Permission denied");
    EXPECT_EQ(platform::error_text(4711), std::string("[Errno 4711] ") + std::strerror(4711))
        << "a code the system does not know";
}

// --- Started programs.

std::string record_of(const std::string& folder)
{
    const std::string record = folder + "/record.txt";
    if (!wait_until([&] { return fs::exists(record); })) {
        return {};
    }
    return read_file(record);
}

/// The fields of /proc/PID/stat after the command name: [0] state, [1] ppid, [2] pgrp, [3] session.
std::vector<std::string> stat_fields(const std::string& stat_line)
{
    std::istringstream in(stat_line.substr(stat_line.rfind(')') + 2));
    std::vector<std::string> fields;
    for (std::string f; in >> f;) {
        fields.push_back(f);
    }
    return fields;
}

bool gone(pid_t pid)
{
    return !fs::exists("/proc/" + std::to_string(pid));
}

TEST(Detached, NewSessionNoInheritedDescriptorsNoZombie)
{
    TempDir dir;
    const std::string program = copy_helper(dir.path(), "VtDetachedChild.exe");
    std::ofstream canary(dir / "inheritable-canary"); // fstreams open without O_CLOEXEC

    platform::start_detached(program, dir.path());

    const std::string record = record_of(dir.path());
    ASSERT_FALSE(record.empty());
    EXPECT_THAT(record, testing::Not(testing::HasSubstr("inheritable-canary")));
    const auto stat_line = record.substr(record.find("stat=") + 5);
    const pid_t pid = std::stoi(stat_line);
    EXPECT_EQ(stat_fields(stat_line).at(3), std::to_string(pid)) << "not a session leader";
    EXPECT_TRUE(wait_until([&] { return gone(pid); })) << "left behind as a zombie";
}

TEST(Detached, RelativeProgramIsTakenFromTheCallersFolder)
{
    TempDir dir;
    copy_helper(dir.path(), "VtDetachedChild.exe");
    fs::create_directory(dir / "elsewhere");
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    EXPECT_NO_THROW(platform::start_detached("VtDetachedChild.exe", dir / "elsewhere"));
    fs::current_path(before);
    EXPECT_FALSE(record_of(dir / "elsewhere").empty());
}

/// One way the installer starts a program, here the helper, which writes its record to record.txt in `folder`.
struct StartWay {
    const char* name;
    std::function<void(const std::string& program, const std::string& folder)> start;
    bool waited; ///< the installer waits for the program, which shares its console
};

void PrintTo(const StartWay& way, std::ostream* os)
{
    *os << way.name;
}

/// What one of this process's descriptors leads to, written as the helper's record writes it.
std::string own_descriptor(int fd)
{
    std::error_code ec;
    const auto target = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    return ec ? "(closed)" : target.string();
}

/// Puts back what SIGPIPE did in this process before the test.
class SigpipeDisposition
{
public:
    SigpipeDisposition() { sigaction(SIGPIPE, nullptr, &m_before); }
    ~SigpipeDisposition() { sigaction(SIGPIPE, &m_before, nullptr); }
    SigpipeDisposition(const SigpipeDisposition&) = delete;
    SigpipeDisposition& operator=(const SigpipeDisposition&) = delete;

private:
    struct sigaction m_before {
    };
};

class StartedProgram : public testing::TestWithParam<StartWay>
{
};

TEST_P(StartedProgram, GetsSigpipesDefaultNoOtherDescriptorsAndTheConsoleOnlyWhenWaitedFor)
{
    const SigpipeDisposition restored;
    platform::set_up_console(); // as the installer does: SIGPIPE ignored, which exec keeps
    TempDir dir;
    const std::string program = copy_helper(dir.path(), "VtStarted.exe");
    std::ofstream canary(dir / "inheritable-canary"); // fstreams open without O_CLOEXEC

    GetParam().start(program, dir.path());

    const std::string record = record_of(dir.path());
    ASSERT_FALSE(record.empty()) << "the program never wrote its record";
    std::string ignored;
    std::map<std::string, std::string> descriptors;
    std::istringstream lines(record);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("sigign=", 0) == 0) {
            ignored = line.substr(7);
        } else if (const auto arrow = line.find(" -> "); line.rfind("fd ", 0) == 0 && arrow != std::string::npos) {
            descriptors[line.substr(3, arrow - 3)] = line.substr(arrow + 4);
        }
    }
    ASSERT_FALSE(ignored.empty()) << record;
    EXPECT_EQ(std::stoull(ignored, nullptr, 16) & (1ull << (SIGPIPE - 1)), 0u)
        << "SIGPIPE is still ignored in the started program (SigIgn " << ignored << ")";
    for (int fd : { 0, 1, 2 }) {
        const std::string expected = GetParam().waited ? own_descriptor(fd) : "/dev/null";
        const auto got = descriptors.find(std::to_string(fd));
        EXPECT_EQ(got == descriptors.end() ? "(closed)" : got->second, expected)
            << "descriptor " << fd << (GetParam().waited ? " should be the installer's" : " should be the null device");
    }
    EXPECT_THAT(record, testing::Not(testing::HasSubstr("inheritable-canary")));
}

INSTANTIATE_TEST_SUITE_P(
    Process, StartedProgram,
    testing::Values(StartWay{ "RunShell",
                              [](const std::string& program, const std::string& folder) {
                                  platform::run_shell("'" + program + "' record '" + folder + "/record.txt'");
                              },
                              true },
                    StartWay{ "RunAndWait",
                              [](const std::string& program, const std::string& folder) {
                                  platform::run_and_wait("\"" + program + "\" record \"" + folder + "/record.txt\"");
                              },
                              true },
                    StartWay{ "StartDetached",
                              [](const std::string& program, const std::string& folder) {
                                  platform::start_detached(program, folder);
                              },
                              false },
                    StartWay{ "ShellExecute",
                              [](const std::string& program, const std::string& folder) {
                                  platform::shell_execute("runas", program, "record \"" + folder + "/record.txt\"", 1);
                              },
                              false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Detached, ANullDeviceThatCannotBeOpenedFailsTheStartNamingIt)
{
    // A user namespace lets any user bind files of their own in a mount namespace of their own.
    const std::string unshare = "unshare --map-root-user --mount --propagation private";
    if (platform::run_shell(unshare + " true 2>/dev/null") != 0) {
        GTEST_SKIP() << "no private mount namespace can be made here, so the null device cannot be replaced safely";
    }
    TempDir dir;
    const std::string program = copy_helper(dir.path(), "VtDetachedChild.exe");
    // A socket file, which no open() takes, lies over /dev/null in the namespace of the process that starts it.
    const std::string socket_file = dir / "socket";
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0) << std::strerror(errno);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socket_file.size(), sizeof address.sun_path) << socket_file;
    std::memcpy(address.sun_path, socket_file.c_str(), socket_file.size() + 1);
    const int bound = bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int bind_error = errno;
    close(s);
    ASSERT_EQ(bound, 0) << std::strerror(bind_error);

    const std::string script = R"('mount --bind "$1" /dev/null && exec "$2" detach "$3" "$4"')";
    const std::string out = dir / "out.txt";
    const int code = platform::run_shell(unshare + " /bin/sh -c " + script + " sh '" + socket_file + "' '"
                                         + platform::host_path(helper_path()) + "' '" + program + "' '" + dir.path()
                                         + "' > '" + out + "' 2>&1");

    EXPECT_EQ(code, 5) << "the start did not fail: " << read_file(out);
    EXPECT_EQ(read_file(out), platform::error_text(ENXIO) + ": /dev/null\n");
    EXPECT_FALSE(fs::exists(dir / "record.txt")) << "the program was started all the same";
}

TEST(RunAndWait, TheFirstPrefixThatNamesAFileIsTheProgram)
{
    // As on Windows, where an unquoted "C:\Program Files\x.exe" starts C:\Program.exe when that
    // exists: here "my" is a program, and it does not know the mode "dir/VtUninst.exe".
    TempDir dir;
    const std::string shorter = copy_helper(dir.path(), "my");
    fs::create_directory(dir / "my dir");
    copy_helper(dir / "my dir", "VtUninst.exe");
    EXPECT_EQ(platform::run_and_wait(dir / "my dir/VtUninst.exe exit 7"), 99);
    fs::remove(shorter);
    EXPECT_EQ(platform::run_and_wait(dir / "my dir/VtUninst.exe exit 7"), 7);
}

const std::string k_taskkill = "C:\\Windows\\System32\\taskkill.exe /T /F /IM  ";

TEST(TaskkillStandIn, EndsTheNamedTreeButNotAnUnrelatedProcess)
{
    // Names of their own: the worker's tests end the client's real image names meanwhile.
    const std::string named = "VtFakeClient" + run_tag() + ".exe";
    const std::string child_name = "VtFakeChild" + run_tag() + ".exe";
    const std::string unrelated = "VtFakeServer" + run_tag() + ".exe";
    TempDir dir;
    const std::string fake = copy_helper(dir.path(), named);
    const std::string child_program = copy_helper(dir.path(), child_name);
    const std::string sibling = copy_helper(dir.path(), unrelated);
    OwnedProcess parent(dir / "parent.pid", named);
    OwnedProcess child(dir / "child.pid", child_name);
    OwnedProcess other(dir / "other.pid", unrelated);
    ASSERT_GT(platform::shell_execute(
                  "", fake, parent.pid_words() + " tree 60 \"" + child_program + "\" \"" + child.pid_file() + "\"", 0),
              32);
    ASSERT_GT(platform::shell_execute("", sibling, other.pid_words() + " sleep 60", 0), 32);
    ASSERT_TRUE(parent.started());
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(other.started());
    ASSERT_THAT(platform::descendants(parent.id()), testing::Contains(child.id()));

    EXPECT_EQ(platform::run_shell(k_taskkill + named), 0);

    EXPECT_TRUE(parent.wait_ended()) << "the named process still runs";
    EXPECT_TRUE(child.wait_ended()) << "the named process's child still runs";
    EXPECT_FALSE(other.ended()) << "an unrelated process was ended";
    EXPECT_EQ(platform::run_shell(k_taskkill + "NoSuchImage" + run_tag() + ".exe"), 128);
}

struct ImageNameCase {
    const char* name;
    std::string running; ///< the image name of the started process, after the test's tag
    std::string asked; ///< the name given to taskkill, after the same tag
    bool ended;
};

void PrintTo(const ImageNameCase& c, std::ostream* os)
{
    *os << c.name;
}

class TaskkillImageName : public testing::TestWithParam<ImageNameCase>
{
};

TEST_P(TaskkillImageName, ComparedLikeWindowsWithoutRegardToCase)
{
    // Digits and "-" have no case, so the tag keeps the names apart from other tests' without changing the case.
    const std::string running = run_tag() + GetParam().running;
    TempDir dir;
    const std::string program = copy_helper(dir.path(), running);
    OwnedProcess process(dir / "process.pid", running);
    ASSERT_GT(platform::shell_execute("", program, process.pid_words() + " sleep 60", 0), 32);
    ASSERT_TRUE(process.started());

    const int code = platform::run_shell(k_taskkill + run_tag() + GetParam().asked);

    EXPECT_EQ(code, GetParam().ended ? 0 : 128);
    if (GetParam().ended) {
        EXPECT_TRUE(process.wait_ended()) << "it still runs";
    } else {
        EXPECT_FALSE(process.ended()) << "it was ended";
    }
}

INSTANTIATE_TEST_SUITE_P(
    TaskkillStandIn, TaskkillImageName,
    testing::Values(ImageNameCase{ "OtherAsciiCase", "VtFakeCase.exe", "vtfakecase.EXE", true },
                    ImageNameCase{ "OtherCyrillicCase", u8"VtКлиент.exe", u8"VTКЛИЕНТ.exe", true },
                    ImageNameCase{ "ChineseName", u8"渲染客户端.exe", u8"渲染客户端.EXE", true },
                    ImageNameCase{ "LongerNameIsAnother", "VtFakeCase.exe.bak", "VtFakeCase.exe", false },
                    ImageNameCase{ "OtherLetterIsAnother", u8"VtFakeCasé.exe", "VtFakeCase.exe", false },
                    // Bytes that are no UTF-8 are no letters: an overlong "t" is not "t", and an encoded
                    // surrogate is not the stray byte that its last byte is.
                    ImageNameCase{ "OverlongLetterIsAnother",
                                   "V\xc1\xb4"
                                   "FakeCase.exe",
                                   "VtFakeCase.exe", false },
                    ImageNameCase{ "EncodedSurrogateIsAnother",
                                   "VtFake\xed\xb2\x80"
                                   ".exe",
                                   "VtFake\x80"
                                   ".exe",
                                   false }),
    [](const auto& info) { return std::string(info.param.name); });

struct ExecutedFileCase {
    const char* name;
    std::string exec; ///< what the started process hands to exec, in the scratch folder
    std::string asked; ///< the image name given to taskkill
    bool ended;
};

void PrintTo(const ExecutedFileCase& c, std::ostream* os)
{
    *os << c.name;
}

/// Runs in a process-id namespace of its own, as its first process, so that taskkill sees only what
/// it started, and everything in it ends with it. Starts a process that first starts a child and
/// then execs `$3`, waits until the exec is done, runs taskkill for `$4` and writes what became of the
/// process and its child to the file "result".
const char* const kExecutedFileScript = R"sh(cd "$1" || exit 1
(sleep 60 & echo $! > child; eval "exec $3") &
main=$!
state() { [ -e "/proc/$1/stat" ] && sed 's/.*) //' "/proc/$1/stat" | cut -d' ' -f1; }
shell=$(readlink /proc/$$/exe)
for i in $(seq 400); do
  if [ -s child ] && [ "$(readlink /proc/$main/exe)" != "$shell" ] && [ "$(cat /proc/$main/comm)" != bash ]; then
    break
  fi
  sleep 0.05
done
"$2" shell "C:\\Windows\\System32\\taskkill.exe /T /F /IM  $4" >/dev/null 2>&1
code=$?
for i in $(seq 100); do
  [ $code != 0 ] && break
  case "$(state $main)$(state $(cat child))" in ""|Z|ZZ) break ;; esac
  sleep 0.05
done
for pid in $main $(cat child); do
  case "$(state $pid)" in ""|Z) printf 'ended ' ;; *) printf 'running ' ;; esac
done > result
echo "code=$code" >> result
)sh";

class TaskkillExecutedFile : public testing::TestWithParam<ExecutedFileCase>
{
};

TEST_P(TaskkillExecutedFile, MatchesTheFileThatWasExecuted)
{
    std::string unshare;
    for (const char* options : { "--pid --fork --mount-proc", "--map-root-user --pid --fork --mount-proc" }) {
        if (platform::run_shell(std::string("unshare ") + options + " true 2>/dev/null") == 0) {
            unshare = std::string("unshare ") + options;
            break;
        }
    }
    if (unshare.empty()) {
        GTEST_SKIP() << "no private process-id namespace can be made here, and taskkill must see only "
                        "what the test started";
    }
    TempDir dir;
    const std::string script = "#!/bin/sh\nsleep 60\n";
    for (const char* name : { "VtClient.exe", "VtClientServer.exe.bak" }) {
        fs::permissions(dir.write(name, script), fs::perms(0755));
    }
    fs::permissions(dir.write("VtClientServer.exe", "#!/bin/sh -e\nsleep 60\n"), fs::perms(0755));
    fs::create_directory(dir / "bin");
    fs::copy_file("/bin/sleep", dir / "bin/VtClient.exe");
    dir.write("case.sh", kExecutedFileScript);

    const std::string out = dir / "out.txt";
    const int status = platform::run_shell(unshare + " bash '" + (dir / "case.sh") + "' '" + dir.path() + "' '"
                                           + platform::host_path(helper_path()) + "' '" + GetParam().exec + "' '"
                                           + GetParam().asked + "' > '" + out + "' 2>&1");

    ASSERT_EQ(status, 0) << read_file(out);
    EXPECT_EQ(read_file(dir / "result"), GetParam().ended ? "ended ended code=0\n" : "running running code=128\n")
        << read_file(out);
}

INSTANTIATE_TEST_SUITE_P(
    TaskkillStandIn, TaskkillExecutedFile,
    testing::Values(ExecutedFileCase{ "ProgramFile", "./bin/VtClient.exe 60", "VtClient.exe", true },
                    // The demo launcher is such a script.
                    ExecutedFileCase{ "ScriptFile", "./VtClient.exe", "VtClient.exe", true },
                    // The kernel keeps 15 bytes of the name in comm; the interpreter gets an argument.
                    ExecutedFileCase{ "ScriptWithALongNameAndAnInterpreterArgument", "./VtClientServer.exe",
                                      "VtClientServer.exe", true },
                    ExecutedFileCase{ "ScriptWhoseLongNameOnlyBeginsAlike", "./VtClientServer.exe.bak",
                                      "VtClientServer.exe", false },
                    ExecutedFileCase{ "ArgvZeroIsNoImage", "-a VtClient.exe sleep 60", "VtClient.exe", false },
                    ExecutedFileCase{ "ScriptStartedByItsInterpreter", "sh ./VtClient.exe", "VtClient.exe", false }),
    [](const auto& info) { return std::string(info.param.name); });

// The client that an install starts runs on after the installer; a lock it inherited would refuse every later
// install while it runs. (Windows passes no handle to what it starts; under Wine a console program started from a
// killed one leaves its console host behind, holding the test's output open, so this case is shown here.)
TEST(InstallLockHeldByAProcess, IsNotPassedToWhatItStarts)
{
    TempDir dir;
    const std::string file = dir / "VantoraInstaller/install.lock";
    const std::string holder_name = "VtLockHolder" + run_tag();
    const std::string child_name = "VtLockHolderChild" + run_tag();
    const std::string program = copy_helper(dir.path(), holder_name);
    const std::string child_program = copy_helper(dir.path(), child_name);
    OwnedProcess holder(dir / "holder.pid", holder_name);
    OwnedProcess child(dir / "child.pid", child_name);
    ASSERT_GT(platform::shell_execute("open", program,
                                      holder.pid_words() + " lock \"" + file + "\" \"C:\\Held\\VtClient\" 60 \""
                                          + child_program + "\" \"" + child.pid_file() + "\"",
                                      0),
              32);
    ASSERT_TRUE(holder.started());
    // The holder starts its program once it holds the lock.
    ASSERT_TRUE(child.started()) << "the holder never took it";

    holder.end();
    ASSERT_TRUE(holder.ended()) << "the holder still runs";
    platform::InstallLock probe;
    std::string held_for;
    EXPECT_TRUE(wait_until([&] { return probe.try_take(file, R"(C:\probe\VtClient)", held_for); }))
        << "still held for " << held_for;
    EXPECT_FALSE(child.ended()) << "the program the holder started should still run";
}

struct OddNameCase {
    const char* name;
    std::string image; ///< the program's file name, before the test's tag
};

void PrintTo(const OddNameCase& c, std::ostream* os)
{
    *os << c.name;
}

class OddProcessName : public testing::TestWithParam<OddNameCase>
{
};

// The kernel keeps the first 15 bytes of the name in the stat line, "pid (name) state ppid ...", as they are.
TEST_P(OddProcessName, IsListedAndEndedByTaskkill)
{
    const std::string name = GetParam().image + run_tag() + ".exe";
    TempDir dir;
    const std::string program = copy_helper(dir.path(), name);
    OwnedProcess process(dir / "process.pid", name);
    ASSERT_GT(platform::shell_execute("", program, process.pid_words() + " sleep 60", 0), 32);
    ASSERT_TRUE(process.started());

    EXPECT_TRUE(process.listed());

    EXPECT_EQ(platform::run_shell(k_taskkill + name), 0);
    EXPECT_TRUE(process.wait_ended()) << "it still runs";
}

INSTANTIATE_TEST_SUITE_P(ProcessList, OddProcessName,
                         testing::Values(OddNameCase{ "LineBreak", "Vt\nBreak" },
                                         OddNameCase{ "LineBreakAfterAParenthesis", "V)\n(t" },
                                         OddNameCase{ "ParenthesesAndBlanks", "Vt) S 1 (" }),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProcessList, ProcessesThatEndWhileItIsMadeAreLeftOut)
{
    // Children that end at once and are collected in batches: many stand in /proc as ended processes, whose stat
    // line can still be opened, and are gone when it is read.
    std::atomic<bool> done{ false };
    std::vector<std::thread> churn;
    for (int i = 0; i < 3; ++i) {
        churn.emplace_back([&] {
            while (!done) {
                std::vector<pid_t> batch;
                for (int k = 0; k < 200; ++k) {
                    const pid_t child = fork();
                    if (child == 0) {
                        _exit(0);
                    }
                    if (child > 0) {
                        batch.push_back(child);
                    }
                }
                for (const pid_t child : batch) {
                    waitpid(child, nullptr, 0);
                }
            }
        });
    }
    // Bounded in time as well: each fork stalls the listing thread's memory, and two suites at once make every
    // round slower still.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    std::string error;
    for (int round = 0; round < 300 && error.empty() && std::chrono::steady_clock::now() < end; ++round) {
        try {
            platform::process_list();
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
    done = true;
    for (std::thread& t : churn) {
        t.join();
    }
    EXPECT_EQ(error, "") << "the listing failed on a process that had ended";
}

/// What someone put in the lock's place, and what it must still be afterwards.
struct LockPlaceCase {
    const char* name;
    /// Puts it at `lock`, beside `victim`, a file of the user's; an empty result means it cannot be made here.
    std::function<std::string(const std::string& lock, const std::string& victim)> put;
    std::string cause; ///< what the refusal says before the lock's path
};

void PrintTo(const LockPlaceCase& c, std::ostream* os)
{
    *os << c.name;
}

class InLockPlace : public testing::TestWithParam<LockPlaceCase>
{
};

TEST_P(InLockPlace, IsRefusedAtOnceAndLeftAsItWas)
{
    TempDir dir;
    const std::string lock = dir / "VantoraInstaller/install.lock";
    const std::string victim = dir.write("victim.txt", "the user's own text");
    fs::create_directories(dir / "VantoraInstaller");
    if (const std::string skip = GetParam().put(lock, victim); !skip.empty()) {
        GTEST_SKIP() << skip;
    }
    const auto kind = fs::symlink_status(lock).type();

    platform::InstallLock taken;
    std::string held_for;
    try {
        taken.try_take(lock, R"(C:\A\VtClient)", held_for);
        ADD_FAILURE() << "a lock was taken";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.what(), GetParam().cause + ": " + lock);
    }
    EXPECT_FALSE(taken.held());
    EXPECT_EQ(fs::symlink_status(lock).type(), kind);
    EXPECT_EQ(read_file(victim), "the user's own text");
    EXPECT_FALSE(fs::exists(dir / "made-by-the-lock"));
}

INSTANTIATE_TEST_SUITE_P(
    InstallLock, InLockPlace,
    testing::Values(LockPlaceCase{ "LinkToAFile",
                                   [](const std::string& lock, const std::string& victim) {
                                       fs::create_symlink(victim, lock);
                                       return std::string();
                                   },
                                   platform::error_text(ELOOP) },
                    LockPlaceCase{ "LinkToNothing",
                                   [](const std::string& lock, const std::string& victim) {
                                       fs::create_symlink(fs::path(victim).parent_path() / "made-by-the-lock", lock);
                                       return std::string();
                                   },
                                   platform::error_text(ELOOP) },
                    // Opening a pipe for reading waits for a writer for ever.
                    LockPlaceCase{ "Fifo",
                                   [](const std::string& lock, const std::string&) {
                                       return ::mkfifo(lock.c_str(), 0600) == 0 ? std::string() : std::strerror(errno);
                                   },
                                   "Not a regular file" },
                    LockPlaceCase{ "Folder",
                                   [](const std::string& lock, const std::string&) {
                                       fs::create_directory(lock);
                                       return std::string();
                                   },
                                   "Not a regular file" },
                    LockPlaceCase{ "Socket",
                                   [](const std::string& lock, const std::string&) {
                                       const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
                                       sockaddr_un address{};
                                       address.sun_family = AF_UNIX;
                                       if (lock.size() >= sizeof address.sun_path) {
                                           ::close(sock);
                                           return std::string("the scratch path is too long for a socket");
                                       }
                                       std::copy(lock.begin(), lock.end(), address.sun_path);
                                       const int bound
                                           = ::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address);
                                       ::close(sock);
                                       return bound == 0 ? std::string() : std::strerror(errno);
                                   },
                                   "Not a regular file" },
                    // The null device, which a lock's folder text would vanish into.
                    LockPlaceCase{ "Device",
                                   [](const std::string& lock, const std::string&) {
                                       return ::mknod(lock.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0
                                           ? std::string()
                                           : std::string("no device can be made here: ") + std::strerror(errno);
                                   },
                                   "Not a regular file" }),
    [](const auto& info) { return std::string(info.param.name); });

// The folders of the user's config hold the registry stand-in and the lock, which say where the client is.
TEST(InstallLock, MakesTheFoldersAboveItTheUsersOwn)
{
    TempDir dir;
    const std::string lock = dir / "config/VantoraInstaller/install.lock";
    platform::InstallLock taken;
    std::string held_for;
    ASSERT_TRUE(taken.try_take(lock, R"(C:\A\VtClient)", held_for));
    for (const char* folder : { "config", "config/VantoraInstaller" }) {
        EXPECT_EQ(fs::status(dir / folder).permissions(), fs::perms::owner_all) << folder;
    }
}

TEST(Processes, IdZeroSignalsNoProcessGroup)
{
    // In a session of its own the child can only take itself down if the guard is missing.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setsid();
        try {
            platform::kill_process(0);
        } catch (const platform::Error&) {
            _exit(0);
        }
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// --- Host paths.

struct HostPathRow {
    const char* name;
    const char* windows_form;
    const char* host;
};

void PrintTo(const HostPathRow& row, std::ostream* os)
{
    *os << row.name;
}

class HostPath : public testing::TestWithParam<HostPathRow>
{
};

// As Windows does before a file system sees the path, "." and ".." go on the text alone; whatever a link on
// the way leads to, the kernel never meets a ".." after it.
TEST_P(HostPath, TakesDotsOffTheTextAsWindowsDoes)
{
    EXPECT_EQ(platform::host_path(GetParam().windows_form), GetParam().host);
}

INSTANTIATE_TEST_SUITE_P(HostPath, HostPath,
                         testing::Values(HostPathRow{ "DrivePath", R"(C:\Users\u\VtClient)", "/Users/u/VtClient" },
                                         HostPathRow{ "DotDotAfterAName", R"(C:\a\lnk\..\VtClient)", "/a/VtClient" },
                                         HostPathRow{ "DotsAndSlashes", R"(\a\.\b/./c\..)", "/a/b" },
                                         HostPathRow{ "TrailingSeparatorStays", R"(\a\b\..\)", "/a/" },
                                         HostPathRow{ "DotDotAtTheRoot", R"(C:\..\..\x)", "/x" },
                                         HostPathRow{ "RelativeKeepsItsLeadingDotDots", R"(a\..\..\b)", "../b" },
                                         HostPathRow{ "NamesOfDotsAreNames", R"(\a\...\.b\b.)", "/a/.../.b/b." },
                                         HostPathRow{ "Empty", "", "" }),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Links.

TEST(RdStandIn, RemovesLinksNotWhatTheyLeadTo)
{
    TempDir dir;
    dir.write("outside/keep.txt", "keep");
    dir.write("target/own.txt", "own");
    fs::create_directory_symlink(dir / "outside", dir / "target/link to folder");
    fs::create_symlink(dir / "outside/keep.txt", dir / "target/link to file");

    EXPECT_EQ(platform::run_shell("rd /q /s \"" + (dir / "target") + "\""), 0);

    EXPECT_FALSE(fs::exists(dir / "target"));
    EXPECT_EQ(read_file(dir / "outside/keep.txt"), "keep");
}

TEST(RdStandIn, TreeThatIsALinkLosesOnlyTheLink)
{
    // Also where the path ends with a separator, after which the kernel would follow the link.
    for (const std::string end : { "", "\\", "/" }) {
        TempDir dir;
        dir.write("outside/keep.txt", "keep");
        fs::create_directory_symlink(dir / "outside", dir / "target");

        platform::run_shell("rd /q /s \"" + (dir / "target") + end + "\"");

        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "target"))) << end;
        EXPECT_EQ(read_file(dir / "outside/keep.txt"), "keep") << end;
    }
}

TEST(RdStandIn, TreeDeeperThanTheDescriptorsItMayHoldIsRemoved)
{
    TempDir dir;
    std::string deep = "tree";
    for (int i = 0; i < 200; ++i) {
        deep += "/d";
    }
    dir.write(deep + "/f.txt", "x");
    dir.write("tree/d/beside.txt", "x");
    // Fewer descriptors than the tree has levels: a walk that holds one per level cannot finish.
    const std::string line = "ulimit -n 40 && exec '" + platform::host_path(helper_path()) + "' shell 'rd /q /s \""
        + (dir / "tree") + "\"'";
    EXPECT_EQ(platform::run_shell(line), 0);
    EXPECT_FALSE(fs::exists(dir / "tree"));
}

struct MountCase {
    const char* name;
    const char* mount_point; ///< relative to the scratch folder; the tree to remove is "tree"
    bool own_files_go; ///< the tree's own files, beside the mount point, are removed
};

void PrintTo(const MountCase& c, std::ostream* os)
{
    *os << c.name;
}

class RdAndMounts : public testing::TestWithParam<MountCase>
{
};

TEST_P(RdAndMounts, WhatIsBehindAMountSurvives)
{
    // A user namespace lets any user bind folders of their own in a mount namespace of their own.
    const std::string unshare = "unshare --map-root-user --mount --propagation private";
    if (platform::run_shell(unshare + " true 2>/dev/null") != 0) {
        GTEST_SKIP() << "no private mount namespace can be made here, so no folder can be bound safely";
    }
    TempDir dir;
    dir.write("tree/own.txt", "own");
    dir.write("tree/sub/deeper.txt", "deeper");
    fs::create_directories(dir / "tree/sub/mnt");
    dir.write("outside/keep.txt", "keep");
    dir.write("outside/inner/keep.txt", "keep");

    // The bind mount lives only in a private namespace, around the process that runs rd, so the
    // machine's own mounts never change.
    const std::string script = R"('mount --bind "$1" "$2" && exec "$3" shell "$4"')";
    const std::string line = unshare + " /bin/sh -c " + script + " sh '" + (dir / "outside") + "' '"
        + (dir / GetParam().mount_point) + "' '" + platform::host_path(helper_path()) + "' 'rd /q /s \""
        + (dir / "tree") + "\"'";
    EXPECT_EQ(platform::run_shell(line), 2) << "the mount point cannot go while it is in use";

    EXPECT_EQ(read_file(dir / "outside/keep.txt"), "keep");
    EXPECT_EQ(read_file(dir / "outside/inner/keep.txt"), "keep");
    EXPECT_NE(fs::exists(dir / "tree/own.txt"), GetParam().own_files_go);
    EXPECT_NE(fs::exists(dir / "tree/sub/deeper.txt"), GetParam().own_files_go);
}

INSTANTIATE_TEST_SUITE_P(RdStandIn, RdAndMounts,
                         testing::Values(MountCase{ "BindMountInsideTheTree", "tree/sub/mnt", true },
                                         // Hidden under the mount, so rd never sees them.
                                         MountCase{ "TreeIsItselfAMountPoint", "tree", false }),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DirSizeLinks, LinkToAFolderIsNotFollowedLinkToAFileCounts)
{
    TempDir dir;
    dir.write("outside/big.bin", std::string(4096, 'x'));
    dir.write("tree/a.bin", std::string(512, 'x'));
    fs::create_directory_symlink(dir / "outside", dir / "tree/link to folder");
    fs::create_symlink(dir / "tree/a.bin", dir / "tree/link to file");
    EXPECT_DOUBLE_EQ(get_dir_size(dir / "tree"), 1.0);
}

} // namespace
