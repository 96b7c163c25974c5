// The registry stand-in's file: its encoding, what a rewrite keeps, and what happens when other
// processes, other users, links and killed writers are about.
#include "ScratchHive.h"
#include "TestSupport.h"

#include "platform/Error.h"
#include "platform/Registry.h"
#include "platform/System.h"
#include "platform/posix/Registry_posix.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::RegKey;
using platform::RegType;

namespace
{

// The hive's path under the scratch folder. Tests write files through it directly and build the
// expected paths in error messages from it.
const char* const kHiveName = "VantoraInstaller/HKEY_CURRENT_USER.reg";

std::string hive_text()
{
    // Decodes the whole hive, so expectations can be written as UTF-8 literals with CRLF.
    return read_utf16_file(platform::registry_file());
}

/// Names in the hive's folder that look like a writer's temporary file.
std::vector<std::string> temporaries(const TempDir& dir)
{
    std::vector<std::string> found;
    std::error_code ec;
    // The error_code overloads end the walk quietly when the folder is missing or unreadable, so
    // the result is simply what was found. The walk is recursive, so a temporary left beside a
    // link's target under "real" counts too.
    for (fs::recursive_directory_iterator it(dir.path(), ec), end; !ec && it != end; it.increment(ec)) {
        // Any name containing ".tmp-" counts. That is broader than a writer's own pattern, which
        // is why the test of stale temporaries checks its look-alike names itself.
        if (it->path().filename().string().find(".tmp-") != std::string::npos) {
            found.push_back(it->path().filename().string());
        }
    }
    return found;
}

/// ASCII text as UTF-16LE bytes.
std::string utf16le(const std::string& ascii)
{
    std::string out;
    // Each character is followed by a zero byte, so "ab" becomes 'a',0,'b',0. This holds only for
    // ASCII input.
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

/// The text with every LF made CRLF.
std::string crlf(const std::string& lf)
{
    std::string out;
    for (char c : lf) {
        // "a\nb" becomes "a\r\nb". Expectations are written with bare LF so that no CR is ever
        // doubled.
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return out;
}

// --- The file's text.

TEST(RegistryFile, FollowsXdgConfigHome)
{
    ScratchHive hive;
    // The hive lies at a fixed subpath of the folder that ScratchHive provides, so every test's
    // writes stay inside its own scratch folder.
    EXPECT_EQ(platform::registry_file(), hive.folder() / kHiveName);
}

TEST(RegistryFile, IsAUtf16RegExportWithValuesInWriteOrder)
{
    ScratchHive hive;
    {
        // Creating a nested key also writes a section for each missing parent, Software and then
        // Software\Vantora, each followed by a blank line, as the expected text shows.
        RegKey k = RegKey::create("Software\\Vantora\\Uninstall");
        k.set_string("DisplayName", "Vantora渲染农场");
        k.set_string("UninstallString", R"(D:\a "b"\uninst.exe)");
        k.set_dword("NoModify", 1);
        k.set_dword("EstimatedSize", 204800);
        k.set_string("DisplayName", "again"); // a rewrite keeps its place
        // A name differing only in case is the same value. It is rewritten in place under its
        // first spelling, and its type changes from dword to string.
        k.set_string("estimatedsize", "now text");
        k.set_string("Lines", std::string("a\r\nb\0c", 6)); // no quoted form holds these
    }
    RegKey::create("SOFTWARE\\VANTORA"); // already there under another spelling: no new section

    // read_utf16_file insists on the byte-order mark; the expected text insists on CRLF.
    EXPECT_EQ(hive_text(),
              "Windows Registry Editor Version 5.00\r\n"
              "\r\n"
              "[HKEY_CURRENT_USER\\Software]\r\n"
              "\r\n"
              "[HKEY_CURRENT_USER\\Software\\Vantora]\r\n"
              "\r\n"
              "[HKEY_CURRENT_USER\\Software\\Vantora\\Uninstall]\r\n"
              "\"DisplayName\"=\"again\"\r\n"
              "\"UninstallString\"=\"D:\\\\a \\\"b\\\"\\\\uninst.exe\"\r\n"
              "\"NoModify\"=dword:00000001\r\n"
              "\"EstimatedSize\"=\"now text\"\r\n"
              "\"Lines\"=hex(1):61,00,0d,00,0a,00,62,00,00,00,63,00,00,00\r\n"
              "\r\n");
    // The hex(1) form must round-trip. The stored bytes end in an extra 00,00 terminator that
    // query drops, returning exactly the six bytes with CR, LF and the NUL inside.
    EXPECT_EQ(RegKey::open("Software\\Vantora\\Uninstall").query("Lines").text, std::string("a\r\nb\0c", 6));
}

TEST(RegistryFile, RewriteKeepsWhatItDidNotWrite)
{
    // A hive as earlier versions wrote it (UTF-8, LF) and then edited by hand.
    const std::string foreign = "; kept before the first key\n"
                                "[HKEY_CURRENT_USER\\Software\\Other]\n"
                                "\"x\"=\"C:\\Windows\"\n"
                                "\"Escaped\"=\"a\\\\b\\\"c\"\n"
                                "\"Cut\"=hex:01,02,\\\n"
                                "\"DisplayName\"=\"not swallowed\"\n"
                                "\"Multi\"=hex(7):61,00,00,00,\\\n"
                                "  00,00\n"
                                "\"Nul\"=hex(1):61,00,00,00,62,00,00,00\n"
                                "\"NulAtTheEnd\"=hex(1):61,00,00,00,00,00\n"
                                "\"Unterminated\"=hex(1):61,00\n"
                                "\"Odd\"=dword:-0000001\n"
                                "; a comment\n"
                                "@=\"default\"\n"
                                "[HKEY_CURRENT_USER\\Software\\Vantora]\n"
                                "\"Keep\"=dword:00000005\n"
                                "\"DisplayName\"=\"old\"\n";
    ScratchHive hive;
    // The hive starts as UTF-8 with LF and no byte-order mark, and holds values the program never
    // wrote.
    hive.folder().write(kHiveName, "Windows Registry Editor Version 5.00\n\n" + foreign);

    // Only one value of an existing key changes; everything else in the file must survive byte for
    // byte apart from the encoding and line ends.
    RegKey::create("Software\\Vantora").set_string("DisplayName", "Vantora渲染农场");

    std::string expected = "Windows Registry Editor Version 5.00\n\n" + foreign;
    // Only the quoted old value is replaced, so the comment before the first key, the comment line
    // and the default value stay where they were.
    expected.replace(expected.find("\"old\""), 5, "\"Vantora渲染农场\"");
    // Software did not exist, so creating Software\Vantora appends it at the end of the file
    // instead of inserting it above its child.
    expected += "\n[HKEY_CURRENT_USER\\Software]\n\n"; // the missing key above them
    // The rewritten file is compared as decoded UTF-16 and with CRLF, so the rewrite also changed
    // the encoding and every line end.
    EXPECT_EQ(hive_text(), crlf(expected));

    const RegKey other = RegKey::open("Software\\Other");
    // Each pair is a name in Software\Other and the text query must give for it. The empty name
    // stands for the default value written as @.
    const std::vector<std::pair<std::string, std::string>> strings = {
        { "x", "C:\\Windows" },
        { "Escaped", "a\\b\"c" },
        { "DisplayName", "not swallowed" },
        { "Nul", std::string("a\0b", 3) },
        { "NulAtTheEnd", std::string("a\0", 2) }, // only the terminator goes
        { "Unterminated", "a" }, // reg import adds the terminator that is missing
        { "", "default" },
    };
    for (const auto& [name, text] : strings) {
        SCOPED_TRACE(name);
        EXPECT_EQ(other.query(name).type, RegType::String);
        EXPECT_EQ(other.query(name).text, text);
    }
    // A hex list cut off by a value line, a hex(7) list and a dword with a sign are read, but only
    // as type Other. The cut list does not swallow the DisplayName line after it.
    for (const char* name : { "Cut", "Multi", "Odd" }) {
        EXPECT_EQ(other.query(name).type, RegType::Other) << name;
    }
    // The second section's dword still reads after the rewrite.
    EXPECT_EQ(RegKey::open("Software\\Vantora").query("Keep").dword, 5u);
}

struct KeptLinesCase {
    const char* name;
    std::string before; ///< the hive file as a hand or another program left it
    // T is the key that already holds the checked value; U exists nowhere in "before", so writing
    // to it adds a section.
    const char* key; ///< where the program then writes "New"=dword:1: the key T or a new key U
    std::string after; ///< the file's text after that write, LF standing for CRLF
    const char* value; ///< a value of T that the write must not change
    // The type and text the value must have both as first read and after the write.
    RegType type;
    std::string text;
};

// Lets gtest print a case by its name instead of dumping the bytes of its fields. The other
// PrintTo overloads below do the same.
void PrintTo(const KeptLinesCase& c, std::ostream* os)
{
    *os << c.name;
}

// Exists only to bind KeptLinesCase as the test parameter.
class HandEditedHive : public testing::TestWithParam<KeptLinesCase>
{
};

TEST_P(HandEditedHive, WriteKeepsEveryOtherLineAndWhatTheValuesMean)
{
    ScratchHive hive;
    const KeptLinesCase& c = GetParam();
    // The raw bytes go straight to disk, bypassing the writer, so the reader must accept them as a
    // hand or another program left them.
    hive.folder().write(kHiveName, c.before);
    const auto check = [&c](const char* when) {
        SCOPED_TRACE(when);
        const platform::RegValue v = RegKey::open("T").query(c.value);
        EXPECT_EQ(v.type, c.type);
        EXPECT_EQ(v.text, c.text);
    };
    // Checking before any write proves that the reader alone gets the value right, apart from how
    // the writer re-emits it.
    check("as read");

    // The new line goes after the key's last value line, above trailing comments and blank lines.
    // In BlankLinesAndCommentsAroundValues it lands right after "n"="2", above "; about the next
    // key". When a hex list is still open on the last line, it goes above that list.
    RegKey::create(c.key).set_dword("New", 1);

    // Every other line is expected unchanged, so the comparison fails on any reflowed list,
    // dropped comment or collapsed blank line.
    EXPECT_EQ(hive_text(), crlf(c.after));
    check("after the write");
    EXPECT_EQ(RegKey::open(c.key).query("New").dword, 1u);
}

// No blank line follows the header, so each case decides for itself whether one is there.
const std::string kHeader = "Windows Registry Editor Version 5.00\n";

// reg import reads a hex list on past blank lines and comments, takes what it has at the end of the file,
// and drops an open list together with the line after it.
INSTANTIATE_TEST_SUITE_P(
    RegistryFile, HandEditedHive,
    testing::Values(
        KeptLinesCase{ "BlankLineInsideAHexList", kHeader + "\n[HKEY_CURRENT_USER\\T]\n\"n\"=hex(1):\\\n\n61,00\n", "T",
                       kHeader + "\n[HKEY_CURRENT_USER\\T]\n\"n\"=hex(1):\\\n\n61,00\n\"New\"=dword:00000001\n", "n",
                       RegType::String, "a" },
        KeptLinesCase{ "CommentInsideAHexListAndKeysBackToBack",
                       kHeader
                           + "[HKEY_CURRENT_USER\\T]\n\"n\"=hex(1):61,00,\\\n  ; a comment\n  62,00\n"
                             "[HKEY_CURRENT_USER\\Other]\n",
                       "T",
                       kHeader
                           + "[HKEY_CURRENT_USER\\T]\n\"n\"=hex(1):61,00,\\\n  ; a comment\n  62,00\n"
                             "\"New\"=dword:00000001\n[HKEY_CURRENT_USER\\Other]\n",
                       "n", RegType::String, "ab" },
        KeptLinesCase{ "BlankLinesAndCommentsAroundValues",
                       kHeader
                           + "; no blank line above\n[HKEY_CURRENT_USER\\T]\n\n\"a\"=\"1\"\n\n\n\"n\"=\"2\"\n"
                             "; about the next key\n\n[HKEY_CURRENT_USER\\Other]\n\"b\"=dword:00000001\n",
                       "T",
                       kHeader
                           + "; no blank line above\n[HKEY_CURRENT_USER\\T]\n\n\"a\"=\"1\"\n\n\n\"n\"=\"2\"\n"
                             "\"New\"=dword:00000001\n; about the next key\n\n[HKEY_CURRENT_USER\\Other]\n"
                             "\"b\"=dword:00000001\n",
                       "n", RegType::String, "2" },
        KeptLinesCase{ "HexListGoesOnToTheLastLineWithoutLineEnd",
                       kHeader + "\n[HKEY_CURRENT_USER\\T]\n\"n\"=hex(1):61,00,\\\n  62,00", "T",
                       kHeader + "\n[HKEY_CURRENT_USER\\T]\n\"n\"=hex(1):61,00,\\\n  62,00\n\"New\"=dword:00000001\n",
                       "n", RegType::String, "ab" },
        KeptLinesCase{ "HexListOpenOnTheLastLine", kHeader + "\n[HKEY_CURRENT_USER\\T]\n\"n\"=hex(1):61,00,\\", "T",
                       kHeader + "\n[HKEY_CURRENT_USER\\T]\n\"New\"=dword:00000001\n\"n\"=hex(1):61,00,\\\n", "n",
                       RegType::String, "a" },
        KeptLinesCase{ "NewKeyAboveAHexListOpenAtTheEnd",
                       kHeader + "\n[HKEY_CURRENT_USER\\T]\n\"n\"=hex(1):61,00,\\\n\n; the end\n", "U",
                       kHeader
                           + "\n[HKEY_CURRENT_USER\\U]\n\"New\"=dword:00000001\n\n[HKEY_CURRENT_USER\\T]\n"
                             "\"n\"=hex(1):61,00,\\\n\n; the end\n",
                       "n", RegType::String, "a" },
        KeptLinesCase{ "HexListOpenBeforeAnotherValue",
                       kHeader
                           + "\n[HKEY_CURRENT_USER\\T]\n\"a\"=\"1\"\n\"n\"=hex(1):61,00,\\\n\"b\"=\"2\"\n\n"
                             "[HKEY_CURRENT_USER\\Other]\n\"o\"=hex:01,\\\n",
                       "T",
                       kHeader
                           + "\n[HKEY_CURRENT_USER\\T]\n\"a\"=\"1\"\n\"n\"=hex(1):61,00,\\\n\"b\"=\"2\"\n"
                             "\"New\"=dword:00000001\n\n[HKEY_CURRENT_USER\\Other]\n\"o\"=hex:01,\\\n",
                       "n", RegType::Other, "" },
        KeptLinesCase{ "Utf16WithCrlfAndNoLineEndAtTheEnd",
                       std::string("\xFF\xFE", 2) + utf16le(crlf(kHeader + "\n[HKEY_CURRENT_USER\\T]\n\"n\"=\"x\"")),
                       "U",
                       kHeader
                           + "\n[HKEY_CURRENT_USER\\T]\n\"n\"=\"x\"\n\n[HKEY_CURRENT_USER\\U]\n"
                             "\"New\"=dword:00000001\n\n",
                       "n", RegType::String, "x" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RegistryFile, ValuesStraightUnderTheRoot)
{
    ScratchHive hive;
    // The empty path names the root itself, so values can sit directly under HKEY_CURRENT_USER.
    RegKey::create("").set_dword("TopLevel", 3);
    EXPECT_EQ(RegKey::open("").query("TopLevel").dword, 3u);
}

struct BadName {
    const char* name;
    std::string key;
    std::string value;
};

void PrintTo(const BadName& c, std::ostream* os)
{
    *os << c.name;
}

class NameThatWouldSpoilTheFile : public testing::TestWithParam<BadName>
{
};

TEST_P(NameThatWouldSpoilTheFile, IsRefusedAndTheFileStaysAsItWas)
{
    ScratchHive hive;
    // A first value makes the file exist, so the snapshot taken next has content to compare
    // against.
    RegKey::create(hive.key("k")).set_string("A", "a");
    const std::string before = read_file(platform::registry_file());

    // Every bad name must be refused with platform::Error before anything reaches the file.
    EXPECT_THROW(RegKey::create(hive.key(GetParam().key)).set_string(GetParam().value, "x"), platform::Error);

    // The file must be byte-identical, not merely still parseable.
    EXPECT_EQ(read_file(platform::registry_file()), before);
    EXPECT_EQ(RegKey::open(hive.key("k")).query("A").text, "a");
}

// A line break could forge a section or value line, a ']' would end the key header early, and a
// NUL or invalid UTF-8 cannot be written as text. Both key and value names are tried.
INSTANTIATE_TEST_SUITE_P(RegistryFile, NameThatWouldSpoilTheFile,
                         testing::Values(BadName{ "KeyWithLineBreak", "k\r\n[HKEY_CURRENT_USER\\Forged", "v" },
                                         BadName{ "KeyWithBracket", "k]x", "v" },
                                         BadName{ "KeyWithNul", std::string("k\0x", 3), "v" },
                                         BadName{ "ValueWithLineBreak", "k", "v\n\"Forged\"=dword:00000001" },
                                         BadName{ "ValueWithCarriageReturn", "k", "v\rw" },
                                         BadName{ "ValueWithNul", "k", std::string("v\0w", 3) },
                                         BadName{ "ValueNotUtf8", "k", "v\xC3" }),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Other processes and users.

/// A started vt_reg_tool and the read end of its standard output.
struct Tool {
    pid_t pid = -1;
    // The parent's read end of the pipe carrying the tool's stdout. It stays -1 when the pipe
    // could not be made.
    int out = -1;
    // Keeps the copied program's folder alive for as long as the Tool is alive.
    std::shared_ptr<const TempDir> copy; ///< holds the program that another user runs
};

/// Starts the tool beside this test program; `other_user` runs it as an unprivileged user where
/// this test runs as root (then the files it must reach belong to uid 65534), from a copy that user
/// may run wherever the build folder lies.
Tool start_tool(const std::vector<std::string>& args, bool other_user = false)
{
    // The tool is looked for in the test executable's own folder, not on PATH.
    const std::string beside = fs::path(platform::executable_path()).parent_path().string();
    std::vector<std::string> words;
    std::shared_ptr<TempDir> copy;
    // Only root can switch users. Otherwise the tool runs as the test's own user, and the access
    // cases rely on the files belonging to that user.
    if (other_user && geteuid() == 0) {
        // setpriv switches the real and effective user and group to 65534 and drops supplementary
        // groups, so root's groups grant nothing.
        words = { "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups" };
        copy = std::make_shared<TempDir>();
        // The build folder may not be reachable by that user, so the program is run from a copy
        // that anyone may read and run.
        copy_open_to_all(beside, { "vt_reg_tool" }, copy->path());
    }
    words.push_back((fs::path(copy ? copy->path() : beside) / "vt_reg_tool").string());
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) {
        // The pointers point into words, which outlives the fork and the exec, so argv stays valid
        // in the child.
        argv.push_back(w.data());
    }
    // execvp requires a null-terminated argument array.
    argv.push_back(nullptr);

    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) {
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // The child's stdout becomes the pipe's write end. Both original pipe ends are then
        // closed, so stdout is the only write end left in the child.
        dup2(pipe_fds[1], STDOUT_FILENO);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        // execvp searches PATH, which setpriv needs since it is given without a folder.
        execvp(argv[0], argv.data());
        // 127 marks a failed exec. _exit skips the atexit handlers and stream flushing that the
        // forked copy of the test program would otherwise run.
        _exit(127);
    }
    // The parent must close its write end, or read in finish would never see end of file after the
    // tool exits.
    close(pipe_fds[1]);
    return { pid, pipe_fds[0], copy };
}

/// Waits for the tool (ending it after `limit`, so that a deadlock fails instead of hanging) and
/// gives its exit code (-1 when it did not exit) and what it printed.
std::pair<int, std::string> finish(const Tool& tool, std::chrono::seconds limit = std::chrono::minutes(1))
{
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + limit;
    // Polls every 20 ms instead of blocking, so the time limit can be enforced.
    while (waitpid(tool.pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(tool.pid, SIGKILL);
            // Reaps the killed child. Its status then reports a signal, so WIFEXITED is false and
            // the code becomes -1.
            waitpid(tool.pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::string out;
    char buf[4096];
    // Reads until end of file (0) or an error (-1). End of file comes once the exited child's
    // write end is gone.
    for (ssize_t n; (n = read(tool.out, buf, sizeof buf)) > 0;) {
        out.append(buf, static_cast<std::size_t>(n));
    }
    close(tool.out);
    return { WIFEXITED(status) ? WEXITSTATUS(status) : -1, out };
}

TEST(RegistryFile, TwoWritingProcessesLoseNothing)
{
    ScratchHive hive;
    const std::string key = hive.key("race");
    const int count = 200;
    // Both tools start before either is waited for, so their writes overlap. Each writes count
    // values named prefix plus index, holding the index as a dword: a0 to a199 and b0 to b199.
    const Tool a = start_tool({ "fill", key, "a", std::to_string(count) });
    const Tool b = start_tool({ "fill", key, "b", std::to_string(count) });
    // Success is exit code 0 with nothing printed.
    EXPECT_EQ(finish(a), std::make_pair(0, std::string()));
    EXPECT_EQ(finish(b), std::make_pair(0, std::string()));

    const RegKey k = RegKey::open(key);
    std::vector<std::string> lost;
    for (const char* prefix : { "a", "b" }) {
        for (int i = 0; i < count; ++i) {
            const std::string name = prefix + std::to_string(i);
            // query throws platform::Error for a missing value. Catching it gathers every lost
            // name instead of stopping at the first.
            try {
                EXPECT_EQ(k.query(name).dword, static_cast<std::uint32_t>(i)) << name;
            } catch (const platform::Error&) {
                lost.push_back(name);
            }
        }
    }
    EXPECT_THAT(lost, testing::IsEmpty());
}

/// Holds the hive's lock as another writer would, from a descriptor of its own.
class LockHolder
{
public:
    LockHolder()
        : m_fd(open((platform::registry_file() + ".lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600))
    {
        // Blocks until the lock is held. No writer runs yet, so it is granted at once.
        EXPECT_EQ(flock(m_fd, LOCK_EX), 0);
    }
    // Closing the descriptor also releases the lock if release was never called.
    ~LockHolder() { close(m_fd); }
    void release() { flock(m_fd, LOCK_UN); }

private:
    int m_fd;
};

TEST(RegistryFile, WriterWaitsWhileAnotherHoldsTheLock)
{
    ScratchHive hive;
    // The key is created before the lock is taken, so the creation's own write does not have to
    // wait.
    RegKey k = RegKey::create(hive.key("k"));
    LockHolder holder;
    std::thread later([&] {
        // 300 ms is well inside the default 5 s wait, so the writer must still be waiting when the
        // lock is released.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        holder.release();
    });
    // This blocks until the other thread releases the lock, then succeeds.
    EXPECT_NO_THROW(k.set_dword("n", 1));
    later.join();
    EXPECT_EQ(k.query("n").dword, 1u);
}

/// Writers of this process wait `wait` for the hive's lock while it lives, instead of the program's 5 s.
class LockWait
{
public:
    // set_hive_lock_wait returns the previous wait, which the destructor restores. Copying is
    // deleted so the restore happens exactly once.
    explicit LockWait(std::chrono::milliseconds wait)
        : m_before(platform::posix::set_hive_lock_wait(wait))
    {
    }
    ~LockWait() { platform::posix::set_hive_lock_wait(m_before); }
    LockWait(const LockWait&) = delete;
    LockWait& operator=(const LockWait&) = delete;

private:
    std::chrono::milliseconds m_before;
};

TEST(RegistryFile, WriterGivesUpOnALockThatIsNeverLetGo)
{
    ScratchHive hive;
    RegKey k = RegKey::create(hive.key("k"));
    const std::string before = read_file(platform::registry_file());
    const auto wait = std::chrono::milliseconds(200);
    const LockWait short_wait(wait);
    // The holder keeps the lock for the whole attempt, so the writer can only give up.
    LockHolder holder;
    const auto start = std::chrono::steady_clock::now();
    try {
        k.set_dword("n", 1);
        ADD_FAILURE() << "no error";
    } catch (const platform::Error& e) {
        // The error carries EWOULDBLOCK's text, the code a non-blocking flock returns, followed by
        // the lock file's path.
        EXPECT_EQ(e.what(), platform::error_text(EWOULDBLOCK) + ": " + platform::registry_file() + ".lock");
    }
    // Giving up any earlier than the configured wait fails the test.
    EXPECT_GE(std::chrono::steady_clock::now() - start, wait) << "gave up before the wait was over";
    // A writer that gave up must not have touched the hive.
    EXPECT_EQ(read_file(platform::registry_file()), before);
}

TEST(RegistryFile, FifoInPlaceOfTheLockIsAnErrorWithinSeconds)
{
    // Opening a FIFO waits for a writer that never comes; the installer would hang after the copy.
    ScratchHive hive;
    fs::create_directories(hive.folder() / "VantoraInstaller");
    const std::string lock = platform::registry_file() + ".lock";
    // A FIFO takes the lock file's place before any hive exists.
    ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0);

    // The tool runs in its own process, so a hang can be killed after 20 s instead of stalling the
    // whole test program.
    const auto [code, out]
        = finish(start_tool({ "set", "Software\\Vantora", "NoModify=dword:1" }), std::chrono::seconds(20));

    EXPECT_EQ(code, 1) << "-1: still waiting after 20 s";
    EXPECT_EQ(out, "Not a regular file: " + lock + "\n");
    // The lock is refused before the hive would be made, so no hive appears.
    EXPECT_FALSE(fs::exists(platform::registry_file()));
}

struct AccessCase {
    const char* name;
    /// Builds the hive's folder (and maybe the hive) for the user `uid`.
    std::function<void(const TempDir&, uid_t)> build;
    const char* named; ///< the file that the error names, in the scratch folder
};

void PrintTo(const AccessCase& c, std::ostream* os)
{
    *os << c.name;
}

// Owner and group both become uid, then the mode is set. A failing ASSERT returns only from this
// helper, so the caller goes on.
void own(const fs::path& path, uid_t uid, fs::perms mode)
{
    ASSERT_EQ(chown(path.c_str(), uid, uid), 0);
    fs::permissions(path, mode);
}

// A UTF-8, LF hive in the form earlier versions wrote, which the reader accepts.
const std::string kExistingHive = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software]\n\n";

class HiveWithoutWriteAccess : public testing::TestWithParam<AccessCase>
{
};

TEST_P(HiveWithoutWriteAccess, IsAccessDeniedAndStaysAsItWas)
{
    ScratchHive hive;
    // As root the files go to uid 65534, the user the tool then runs as. Otherwise they stay with
    // the test's own user.
    const uid_t uid = geteuid() == 0 ? 65534 : geteuid();
    fs::permissions(hive.folder().path(), fs::perms(0755)); // the other user must reach the hive
    // Builds the folder and hive for that user as the case describes.
    GetParam().build(hive.folder(), uid);
    const std::string before = read_file(platform::registry_file());

    // The tool runs as the other user, since root would ignore the permissions.
    const auto [code, out] = finish(start_tool({ "set", "Software\\Vantora", "DisplayName=sz:x" }, true));

    // The installer prints a caught error just so: its description and a line end.
    EXPECT_EQ(code, 1);
    // The error names the first file that could not be written, as the case states.
    EXPECT_EQ(out, platform::error_text(EACCES) + ": " + (hive.folder() / GetParam().named) + "\n");
    EXPECT_EQ(read_file(platform::registry_file()), before);
    // A failed write must not leave a temporary behind.
    EXPECT_THAT(temporaries(hive.folder()), testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(RegistryFile, HiveWithoutWriteAccess,
                         testing::Values(AccessCase{ "ReadOnlyHive",
                                                     [](const TempDir& d, uid_t uid) {
                                                         own(d.write(kHiveName, kExistingHive), uid, fs::perms(0444));
                                                         // The folder is writable, so the lock can be made
                                                         // and the read-only hive is the one the error names.
                                                         own(d / "VantoraInstaller", uid, fs::perms(0700));
                                                     },
                                                     kHiveName },
                                         // The lock beside the hive is the first file that cannot be made.
                                         AccessCase{ "ReadOnlyFolderNoHive",
                                                     [](const TempDir& d, uid_t uid) {
                                                         fs::create_directory(d / "VantoraInstaller");
                                                         // There is no hive and the folder cannot be written,
                                                         // so creating the lock file is the first step that
                                                         // fails.
                                                         own(d / "VantoraInstaller", uid, fs::perms(0555));
                                                     },
                                                     "VantoraInstaller/HKEY_CURRENT_USER.reg.lock" },
                                         AccessCase{ "ReadOnlyFolderWritableHive",
                                                     [](const TempDir& d, uid_t uid) {
                                                         own(d.write(kHiveName, kExistingHive), uid, fs::perms(0644));
                                                         // A writable hive is not enough: the lock still has
                                                         // to be created in the read-only folder, so the lock
                                                         // is what the error names.
                                                         own(d / "VantoraInstaller", uid, fs::perms(0555));
                                                     },
                                                     "VantoraInstaller/HKEY_CURRENT_USER.reg.lock" }),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RegistryFile, RewriteKeepsTheHivesPermissions)
{
    ScratchHive hive;
    const std::string file = hive.folder().write(kHiveName, kExistingHive);
    // The mode differs from whatever a new file would get, so keeping it can be told apart from a
    // fresh default.
    fs::permissions(file, fs::perms(0640));
    RegKey::create("Software").set_dword("n", 1);
    // The rewrite must keep 0640 on the hive.
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640));
}

// --- Links and leftovers.

struct LinkCase {
    const char* name;
    const char* link_to; ///< the link's text, relative to the hive's folder
    const char* file; ///< where the hive's text then lies, relative to the scratch folder
    bool file_exists;
};

void PrintTo(const LinkCase& c, std::ostream* os)
{
    *os << c.name;
}

class LinkedHive : public testing::TestWithParam<LinkCase>
{
};

TEST_P(LinkedHive, StaysALinkAndTheFileItNamesIsWritten)
{
    ScratchHive hive;
    const LinkCase& c = GetParam();
    fs::create_directories(hive.folder() / "VantoraInstaller");
    fs::create_directories(hive.folder() / "real");
    // In ToNothingYet the link dangles, and the write must create the file it names.
    if (c.file_exists) {
        hive.folder().write(c.file, kExistingHive);
    }
    // The link's text is relative to the hive's folder, as a hand-made link would be.
    fs::create_symlink(c.link_to, hive.folder() / kHiveName);
    // Made in every case but followed only in ToALink, where the hive links to chain.reg, which
    // links on to ../real/hive.reg.
    fs::create_symlink("../real/hive.reg", hive.folder() / "VantoraInstaller/chain.reg");

    RegKey::create("Software\\Vantora").set_string("DisplayName", "Vantora渲染农场");

    EXPECT_TRUE(fs::is_symlink(hive.folder() / kHiveName));
    // The link must keep its exact text, not be replaced by a regular file or resolved.
    EXPECT_EQ(fs::read_symlink(hive.folder() / kHiveName), c.link_to);
    EXPECT_THAT(read_utf16_file(hive.folder() / c.file), testing::HasSubstr("\"DisplayName\"=\"Vantora渲染农场\""));
    EXPECT_EQ(RegKey::open("Software\\Vantora").query("DisplayName").text, "Vantora渲染农场");
    // temporaries searches recursively, so a temporary left beside the link's target under "real"
    // is caught as well.
    EXPECT_THAT(temporaries(hive.folder()), testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(RegistryFile, LinkedHive,
                         testing::Values(LinkCase{ "ToAFile", "../real/hive.reg", "real/hive.reg", true },
                                         LinkCase{ "ToNothingYet", "../real/hive.reg", "real/hive.reg", false },
                                         LinkCase{ "ToALink", "chain.reg", "real/hive.reg", true }),
                         [](const auto& info) { return std::string(info.param.name); });

struct HiveFileCase {
    const char* name;
    std::string bytes; ///< what the file that the hive's path leads to holds
    bool is_hive;
};

void PrintTo(const HiveFileCase& c, std::ostream* os)
{
    *os << c.name;
}

class FileBehindTheHivesPath : public testing::TestWithParam<HiveFileCase>
{
};

TEST_P(FileBehindTheHivesPath, IsRewrittenOnlyWhenItIsAHive)
{
    // The hive's path leads, through a link, to a file that may be somebody else's.
    ScratchHive hive;
    // The file lies outside the installer's folder, and the absolute link makes the hive's path
    // lead to it.
    const std::string file = hive.folder().write("real/file", GetParam().bytes);
    fs::create_directories(hive.folder() / "VantoraInstaller");
    fs::create_symlink(file, hive.folder() / kHiveName);

    if (GetParam().is_hive) {
        // A file that counts as a hive is rewritten as a full UTF-16 export whatever form it had.
        RegKey::create("Software\\Vantora").set_dword("NoModify", 1);
        EXPECT_EQ(RegKey::open("Software\\Vantora").query("NoModify").dword, 1u);
        EXPECT_THAT(read_utf16_file(file), testing::StartsWith("Windows Registry Editor Version 5.00\r\n"));
        return;
    }
    const std::string refused = "Not a registry file, left as it is: " + file;
    for (const std::function<void()>& use : std::vector<std::function<void()>>{
             [] { RegKey::create("Software\\Vantora"); }, [] { RegKey::open("Software"); } }) {
        try {
            use();
            ADD_FAILURE() << "no error";
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.what(), refused);
        }
    }
    // The foreign file's bytes must be exactly as they were.
    EXPECT_EQ(read_file(file), GetParam().bytes);
    EXPECT_THAT(temporaries(hive.folder()), testing::IsEmpty());
}

// An empty file, a UTF-16 or UTF-8 export header, and a REGEDIT4 header after a UTF-8 byte-order
// mark count as hives. The header must be the whole first line, and a lone CRLF is not an empty
// file.
INSTANTIATE_TEST_SUITE_P(
    RegistryFile, FileBehindTheHivesPath,
    testing::Values(
        HiveFileCase{ "Empty", "", true },
        HiveFileCase{ "Utf16Export", std::string("\xFF\xFE", 2) + utf16le("Windows Registry Editor Version 5.00\r\n"),
                      true },
        HiveFileCase{ "Utf8ExportAsEarlierVersionsWroteIt", "Windows Registry Editor Version 5.00\n\n", true },
        HiveFileCase{ "Regedit4Export", "\xEF\xBB\xBFREGEDIT4\r\n", true },
        HiveFileCase{ "ServicesList", "tcpmux\t\t1/tcp\nftp\t\t21/tcp\n", false },
        HiveFileCase{ "HeaderNotOnTheFirstLine", "\nWindows Registry Editor Version 5.00\n", false },
        HiveFileCase{ "HeaderWithMore", "Windows Registry Editor Version 5.00 and more\n", false },
        HiveFileCase{ "Binary",
                      std::string("\x7F"
                                  "ELF\x02\x01\x01\0\0",
                                  9),
                      false },
        HiveFileCase{ "OnlyALineEnd", "\r\n", false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RegistryFile, NextWriteClearsOnlyOurStaleTemporaries)
{
    ScratchHive hive;
    const TempDir& d = hive.folder();
    d.write(kHiveName, kExistingHive);
    // What a writer killed before its rename leaves, and names that only look like it.
    d.write("VantoraInstaller/HKEY_CURRENT_USER.reg.tmp-a1B2c3", "stale");
    const std::vector<std::string> kept
        = { "HKEY_CURRENT_USER.reg.tmp-a1B2c", "HKEY_CURRENT_USER.reg.tmp-a1B2c3.keep",
            "HKEY_CURRENT_USER.reg.tmp-a1-2c3", "other.reg.tmp-a1B2c3", "HKEY_CURRENT_USER.reg.bak" };
    for (const std::string& name : kept) {
        d.write("VantoraInstaller/" + name, "keep");
    }
    fs::create_directory(d / "VantoraInstaller/HKEY_CURRENT_USER.reg.tmp-folder");
    // Even with a matching name, neither this folder nor this link is removed, so the file the
    // link names outside is not touched either.
    fs::create_symlink(d / "outside", d / "VantoraInstaller/HKEY_CURRENT_USER.reg.tmp-linked");
    d.write("outside", "keep");

    // Any write clears the stale temporaries; this one adds a single value.
    RegKey::create("Software").set_dword("n", 1);

    EXPECT_FALSE(fs::exists(d / "VantoraInstaller/HKEY_CURRENT_USER.reg.tmp-a1B2c3"));
    for (const std::string& name : kept) {
        EXPECT_EQ(read_file(d / ("VantoraInstaller/" + name)), "keep") << name;
    }
    EXPECT_TRUE(fs::is_directory(d / "VantoraInstaller/HKEY_CURRENT_USER.reg.tmp-folder"));
    EXPECT_TRUE(fs::is_symlink(d / "VantoraInstaller/HKEY_CURRENT_USER.reg.tmp-linked"));
    EXPECT_EQ(read_file(d / "outside"), "keep");
}

TEST(RegistryFile, LineBreaksInAStringSpoilNothing)
{
    ScratchHive hive;
    RegKey k = RegKey::create(hive.key("k"));
    // The text holds line breaks, a quoted section header, non-ASCII text and an emoji.
    k.set_string("Multi", "line one\n\"[HKEY_CURRENT_USER\\Fake]\"\r\n中文 😀");
    k.set_string("After", "intact");
    EXPECT_EQ(k.query("After").text, "intact");
    // The text is stored as a hex list, so "Fake" can never appear as text, let alone as a section
    // line.
    EXPECT_THAT(hive_text(), testing::Not(testing::HasSubstr("Fake")));
}

struct UnwritableCase {
    const char* name;
    std::function<void(const TempDir&)> spoil;
    const char* named; ///< the path that the error names, in the scratch folder
};

void PrintTo(const UnwritableCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnwritableHive : public testing::TestWithParam<UnwritableCase>
{
};

TEST_P(UnwritableHive, IsAnErrorNamingThePathAndLeavesNoTemporaryFile)
{
    ScratchHive hive;
    GetParam().spoil(hive.folder());
    try {
        // Creating a key writes the file at once, so the spoiled path fails right away.
        RegKey::create(hive.key("k"));
        ADD_FAILURE() << "no error";
    } catch (const platform::Error& e) {
        // Only the ending is checked, since the description in front depends on which error the
        // path gave.
        EXPECT_THAT(e.what(), testing::EndsWith(": " + (hive.folder() / GetParam().named)));
    }
    EXPECT_THAT(temporaries(hive.folder()), testing::IsEmpty());
}

// Each case makes the path itself unusable, so the failure does not depend on who runs the test.
INSTANTIATE_TEST_SUITE_P(
    RegistryFile, UnwritableHive,
    testing::Values(
        // Plain permissions do not stop root, so the cases block the path itself.
        UnwritableCase{ "FolderIsAFile", [](const TempDir& d) { d.write("VantoraInstaller", "a file"); },
                        "VantoraInstaller" },
        UnwritableCase{ "HiveIsAFolder",
                        [](const TempDir& d) { fs::create_directories(d / (std::string(kHiveName) + "/x")); },
                        kHiveName },
        UnwritableCase{ "LinkLoop",
                        [](const TempDir& d) {
                            fs::create_directories(d / "VantoraInstaller");
                            // A link named the same as itself in its own folder loops when
                            // resolved.
                            fs::create_symlink("HKEY_CURRENT_USER.reg", d / kHiveName);
                        },
                        kHiveName },
        // Reading it must not wait for a writer that never comes.
        UnwritableCase{ "HiveIsAFifo",
                        [](const TempDir& d) {
                            fs::create_directories(d / "VantoraInstaller");
                            // A FIFO in the hive's place must be refused rather than opened for
                            // reading.
                            ASSERT_EQ(mkfifo((d / kHiveName).c_str(), 0600), 0);
                        },
                        kHiveName },
        UnwritableCase{ "LockIsAFolder",
                        [](const TempDir& d) { fs::create_directories(d / (std::string(kHiveName) + ".lock")); },
                        "VantoraInstaller/HKEY_CURRENT_USER.reg.lock" },
        UnwritableCase{ "LockIsALink",
                        [](const TempDir& d) {
                            fs::create_directories(d / "VantoraInstaller");
                            d.write("elsewhere", "");
                            // The lock path is a link to an existing regular file, and it must be
                            // refused rather than followed.
                            fs::create_symlink(d / "elsewhere", d / (std::string(kHiveName) + ".lock"));
                        },
                        "VantoraInstaller/HKEY_CURRENT_USER.reg.lock" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
