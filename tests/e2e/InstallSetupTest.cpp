#include "CommandLine.h"
#include "TestSupport.h"
#include "platform/HostPath.h"
#include "platform/System.h"
#include "platform/Utf8.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

const int k_timeout_ms = 90000;

struct RunResult {
    int exit_code = -1000;
    std::string out;
    std::string err;
};

std::string read_whole(const fs::path& p)
{
    return read_file(p.string());
}

void write_file(const fs::path& p, const std::string& content)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

/// How the installer is started: in a process-id namespace of its own, with its own /proc, so
/// that the taskkill stand-in sees and ends only the processes of that one run and never a
/// program of the machine that is named like the client. The namespace ends with the installer,
/// and so does whatever the installer started. Empty when no such namespace can be made here.
const QStringList& confinement()
{
    static const QStringList prefix = [] {
        const QStringList own_proc = { "--pid", "--fork", "--mount-proc", "--kill-child" };
        // Without root, a user namespace that keeps the user who they are lets /proc be mounted.
        for (const QStringList& options : { own_proc, QStringList{ "--map-current-user" } + own_proc }) {
            QProcess probe;
            probe.start("unshare", options + QStringList{ "true" });
            if (probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0) {
                return options;
            }
        }
        return QStringList{};
    }();
    return prefix;
}

/// A scratch user: application-data, home and XDG folders of its own, so nothing of the real
/// user's is read or touched.
class E2e : public testing::Test
{
protected:
    E2e()
        : appdata(fs::path(scratch.path()) / "appdata")
        , home(fs::path(scratch.path()) / "home")
        , config_home(fs::path(scratch.path()) / "config")
        , data_home(fs::path(scratch.path()) / "data")
        , runtime_dir(fs::path(scratch.path()) / "runtime")
        , launcher_log(fs::path(scratch.path()) / "launcher.log")
    {
        for (const auto& d : { appdata, home / "Desktop", config_home, data_home, runtime_dir }) {
            fs::create_directories(d);
        }
        fs::permissions(runtime_dir, fs::perms::owner_all, fs::perm_options::replace);
    }

    void SetUp() override
    {
        if (confinement().isEmpty()) {
            GTEST_SKIP() << "no process-id namespace can be made here, and unconfined the installer would end "
                            "every process of the machine named like the client";
        }
    }

    RunResult run(const QStringList& args, const std::string& program = binary_dir() + "/InstallSetup")
    {
        QProcess p;
        start(p, args, program);
        RunResult r;
        if (!p.waitForStarted(k_timeout_ms)) {
            ADD_FAILURE() << "cannot start " << program << ": " << p.errorString().toStdString();
            return r;
        }
        return finish(p);
    }

    /// Starts the program as run() does, without waiting for it.
    void start(QProcess& p, const QStringList& args, const std::string& program = binary_dir() + "/InstallSetup")
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("APPDATA", QString::fromStdString(appdata.string()));
        env.insert("HOME", QString::fromStdString(home.string()));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(config_home.string()));
        env.insert("XDG_DATA_HOME", QString::fromStdString(data_home.string()));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime_dir.string()));
        edit_environment(env);
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(QString::fromStdString(scratch.path()));
        p.start("unshare", confinement() + QStringList{ QString::fromStdString(program) } + args);
    }

    /// Waits for a program that start() started, and what it said.
    static RunResult finish(QProcess& p)
    {
        RunResult r;
        if (!p.waitForFinished(k_timeout_ms)) {
            p.kill();
            p.waitForFinished(5000);
            ADD_FAILURE() << "InstallSetup did not end within " << k_timeout_ms << " ms";
        }
        r.out = p.readAllStandardOutput().toStdString();
        r.err = p.readAllStandardError().toStdString();
        r.exit_code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1000;
        return r;
    }

    /// Writes the pointer file that names the payload folder.
    void point_to(const fs::path& payload)
    {
        fs::create_directories(appdata / "VtClient");
        write_file((appdata / "VtClient" / "tmp.txt").string(), payload.string());
    }

    /// A payload shaped like the client's: programs at the top, nested folders, Chinese and
    /// blank-holding names, a read-only file, and a launcher that leaves a trace if started.
    fs::path make_payload(const fs::path& payload)
    {
        const auto put = [&](const std::string& rel, const std::string& content) {
            const fs::path f = payload / fs::u8path(rel);
            fs::create_directories(f.parent_path());
            write_file(f.string(), content);
            return f;
        };
        const fs::path launcher = put("VtLauncher.exe", "#!/bin/sh\necho started >> '" + launcher_log.string() + "'\n");
        fs::permissions(launcher, fs::perms::owner_exec, fs::perm_options::add);
        put("uninst.exe", "#!/bin/sh\nexit 0\n");
        put("VtShellExt.dll", std::string("MZ\0\x01\x02shell", 10));
        put("plugins/render/a b.dat", std::string(70000, 'x'));
        put(u8"文档/使用说明.txt", u8"渲染农场\r\n");
        put(u8"plugins/渲染 插件/深/层.bin", std::string("\0\xff\x10", 3));
        const fs::path ro = put("config/settings.ini", "[client]\nserver=demo\n");
        fs::last_write_time(ro, fs::last_write_time(ro) - std::chrono::hours(24 * 30));
        fs::permissions(ro, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        return payload;
    }

    static std::vector<fs::path> files_under(const fs::path& root)
    {
        std::vector<fs::path> files;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            if (e.is_regular_file()) {
                files.push_back(fs::relative(e.path(), root));
            }
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    /// The target folder is a mirror of the payload: same files, bytes, times and write bits.
    static void expect_mirror(const fs::path& payload, const fs::path& target)
    {
        ASSERT_TRUE(fs::is_directory(target)) << target;
        const auto want = files_under(payload);
        ASSERT_EQ(files_under(target), want);
        for (const auto& rel : want) {
            const fs::path a = payload / rel;
            const fs::path b = target / rel;
            EXPECT_EQ(read_whole(b), read_whole(a)) << rel;
            EXPECT_EQ(fs::last_write_time(b), fs::last_write_time(a)) << rel;
            // Read-only stays read-only; the launcher must stay startable on this host.
            const auto bits = fs::perms::owner_write | fs::perms::owner_exec;
            EXPECT_EQ(fs::status(b).permissions() & bits, fs::status(a).permissions() & bits) << rel;
        }
    }

    /// The registry stand-in's hive file (.reg text) under the scratch config folder; empty when none.
    std::string read_hive() const
    {
        for (const auto& e : fs::recursive_directory_iterator(config_home)) {
            if (e.is_regular_file() && e.path().extension() == ".reg") {
                return read_utf16_file(e.path().string());
            }
        }
        return {};
    }

    bool anything_installed() const
    {
        return fs::exists(appdata / "Vantora") || fs::exists(home / "Desktop" / fs::u8path(u8"Vantora渲染农场.lnk"))
            || fs::exists(data_home / "applications" / "Vantora")
            || read_hive().find("Uninstall\\Vantora") != std::string::npos;
    }

    /// The installer with its interface files beside it, in a folder of its own that every user may read, for a
    /// run as another user; made at the first call.
    QString installer_for_others()
    {
        if (!open_setup) {
            open_setup.emplace();
            copy_open_to_all(binary_dir(), { "InstallSetup", "backend/plugins/ui" }, open_setup->path());
        }
        return QString::fromStdString(open_setup->path() + "/InstallSetup");
    }

    TempDir scratch;
    std::optional<TempDir> open_setup;
    fs::path appdata, home, config_home, data_home, runtime_dir, launcher_log;
    /// Last say over the environment of the next run.
    std::function<void(QProcessEnvironment&)> edit_environment = [](QProcessEnvironment&) {};
};

/// A string as a quoted .reg value writes it.
std::string reg_escape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '\\' || c == '"') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

/// The Windows form in which the installer names a path under the scratch folder.
std::string shown(const fs::path& path)
{
    std::string text = path.string();
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

/// Everything up to the first line end, and the rest.
std::pair<std::string, std::string> first_line(const std::string& text)
{
    const auto cut = text.find('\n');
    if (cut == std::string::npos) {
        return { text, "" };
    }
    return { text.substr(0, cut), text.substr(cut + 1) };
}

void expect_main_id_line(const std::string& line)
{
    EXPECT_EQ(line.rfind("main id ", 0), 0u) << line;
    const std::string id = line.substr(std::min(line.size(), std::string("main id ").size()));
    EXPECT_FALSE(id.empty());
    EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << line;
}

TEST_F(E2e, HelpComesAfterTheInterfaceIsBuilt)
{
    const auto r = run({ "--help" });
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const auto [line, rest] = first_line(r.out);
    expect_main_id_line(line);
    EXPECT_EQ(rest, CommandLine::help_text("InstallSetup"));
    EXPECT_FALSE(anything_installed());
}

TEST_F(E2e, HelpThatCannotBeWrittenIsNoSuccess)
{
    const auto r = run({ "-c", R"("$0" --help > /dev/full)", QString::fromStdString(binary_dir() + "/InstallSetup") },
                       "/bin/sh");
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.err.find("could not be written"), std::string::npos) << r.err;
}

/// Standard output is a pipe with no reader left, whatever the timing: the fifo is opened for reading and writing,
/// then for writing, and then its one reading end is closed. SIGPIPE is as a shell leaves it for the programs it
/// starts, not as ignored as the test program may have it; and the installer is not the first process of its
/// namespace, which no signal of its own namespace ends.
const char* const k_into_a_pipe_without_reader
    = R"(mkfifo "$1/pipe" && exec 3<>"$1/pipe" 4>"$1/pipe" 3<&- && shift && env --default-signal=PIPE "$0" "$@" >&4)";

TEST_F(E2e, HelpIntoAPipeWhoseReaderHasGoneIsNoSuccessEither)
{
    const auto r = run({ "-c", k_into_a_pipe_without_reader, QString::fromStdString(binary_dir() + "/InstallSetup"),
                         QString::fromStdString(scratch.path()), "--help" },
                       "/bin/sh");
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.err.find("could not be written"), std::string::npos) << r.err;
}

TEST_F(E2e, QuietInstallWhoseOutputHasNoReaderLeftStillEndsWhole)
{
    // As "InstallSetup --quiet | head -1" leaves it: the old client is gone before the first line that fails.
    const fs::path payload = make_payload(fs::path(scratch.path()) / "payload");
    point_to(payload);
    const fs::path apps = fs::path(scratch.path()) / "Apps";
    write_file((apps / "VtClient" / "VtLauncher.exe").string(), "old client");
    const auto r = run({ "-c", k_into_a_pipe_without_reader, QString::fromStdString(binary_dir() + "/InstallSetup"),
                         QString::fromStdString(scratch.path()), "--quiet", "--install_dir",
                         QString::fromStdString(apps.string()) },
                       "/bin/sh");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    expect_mirror(payload, apps / "VtClient");
    EXPECT_NE(read_hive().find("Uninstall\\Vantora"), std::string::npos);
}

struct FormCase {
    const char* name;
    std::function<void(const fs::path&)> put; ///< puts something other than the form at its path
    std::string says; ///< the cause that the error gives after the form's path
};

void PrintTo(const FormCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnreadableInstallForm : public E2e, public testing::WithParamInterface<FormCase>
{
};

TEST_P(UnreadableInstallForm, EndsStartUpBeforeAnythingElse)
{
    // The executable with its interface files beside it, as it ships, but for the install form.
    const fs::path setup = fs::path(scratch.path()) / "setup";
    fs::create_directories(setup);
    fs::copy_file(binary_dir() + "/InstallSetup", setup / "InstallSetup");
    fs::copy(binary_dir() + "/backend", setup / "backend", fs::copy_options::recursive);
    const fs::path form = setup / "backend/plugins/ui/ui_file/install.ui";
    ASSERT_TRUE(fs::exists(form));
    fs::remove(form);
    GetParam().put(form);

    const auto r = run({ "--help" }, (setup / "InstallSetup").string());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(form.string() + ": cannot read the form file: " + GetParam().says), std::string::npos)
        << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    E2e, UnreadableInstallForm,
    testing::Values(FormCase{ "Missing", [](const fs::path&) {}, platform::error_text(ENOENT) },
                    // Opening a pipe would wait for a writer for ever.
                    FormCase{ "Fifo", [](const fs::path& form) { ASSERT_EQ(::mkfifo(form.c_str(), 0644), 0); },
                              "Not a regular file" },
                    FormCase{ "Folder", [](const fs::path& form) { fs::create_directory(form); },
                              "Not a regular file" }),
    [](const auto& info) { return std::string(info.param.name); });

struct ArgsCase {
    const char* name;
    std::vector<const char*> args;
};

void PrintTo(const ArgsCase& c, std::ostream* os)
{
    for (const char* a : c.args) {
        *os << '[' << a << "] ";
    }
}

QStringList to_args(const std::vector<const char*>& args)
{
    QStringList list;
    for (const char* a : args) {
        list << QString::fromUtf8(a);
    }
    return list;
}

class UsageError : public E2e, public testing::WithParamInterface<ArgsCase>
{
};

TEST_P(UsageError, EndsWithCode2AndTheUsageOnStandardError)
{
    point_to(make_payload(fs::path(scratch.path()) / "payload"));
    const auto r = run(to_args(GetParam().args));
    EXPECT_EQ(r.exit_code, 2);
    const auto [line, rest] = first_line(r.out);
    expect_main_id_line(line);
    EXPECT_EQ(rest, "");
    EXPECT_NE(r.err.find("usage: InstallSetup "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("InstallSetup: error: "), std::string::npos) << r.err;
    EXPECT_FALSE(anything_installed());
}

INSTANTIATE_TEST_SUITE_P(E2e, UsageError,
                         testing::Values(ArgsCase{ "ModeBad", { "--quiet", "--mode", "Update" } },
                                         ArgsCase{ "ModeBeforeHelp", { "--mode", "bad", "--help" } },
                                         ArgsCase{ "FlagWithValue", { "--quiet=1" } },
                                         ArgsCase{ "DirWithoutValue", { "--quiet", "--install_dir" } },
                                         ArgsCase{ "DirFollowedByOption", { "--install_dir", "-x", "--quiet" } }),
                         [](const testing::TestParamInfo<ArgsCase>& info) { return std::string(info.param.name); });

class RelativeInstallDir : public E2e, public testing::WithParamInterface<ArgsCase>
{
};

TEST_P(RelativeInstallDir, PrintsTheValueAndInstallsNothing)
{
    const fs::path payload = make_payload(fs::path(scratch.path()) / "payload");
    point_to(payload);
    const auto args = to_args(GetParam().args);
    const auto r = run(args);
    EXPECT_EQ(r.exit_code, 255) << r.err;
    const auto [line, rest] = first_line(r.out);
    expect_main_id_line(line);
    const QString value = args.last().startsWith("--install_dir=") ? args.last().mid(14) : args[1];
    EXPECT_EQ(rest, value.toStdString() + " is a invalid path. exit.\n");
    EXPECT_FALSE(anything_installed());
    EXPECT_FALSE(fs::exists(fs::path(scratch.path()) / "Games"));
    EXPECT_FALSE(fs::exists(launcher_log));
}

INSTANTIATE_TEST_SUITE_P(E2e, RelativeInstallDir,
                         testing::Values(ArgsCase{ "Plain", { "--install_dir", "Games", "--quiet" } },
                                         ArgsCase{ "DotRelative", { "--install_dir", ".\\Games", "--quiet" } },
                                         ArgsCase{ "DriveRelative", { "--inst", "C:Games", "--q" } },
                                         ArgsCase{ "ChineseWithBlank", { "--install_dir", u8"我的 游戏", "--quiet" } },
                                         ArgsCase{ "EqualsDashValue", { "--quiet", "--install_dir=-x" } }),
                         [](const testing::TestParamInfo<ArgsCase>& info) { return std::string(info.param.name); });

TEST_F(E2e, ArgumentBytesReachTheParserUnchanged)
{
    // A folder name in Latin-1, as an older Linux system writes it: no UTF-8, so it names no
    // Windows folder. Decoding would have replaced the byte and installed into another folder.
    const fs::path payload = make_payload(fs::path(scratch.path()) / "payload");
    point_to(payload);
    // The shell puts the byte into the word; QProcess would encode it as text. -style is the
    // application object's own option, taken out of the list before the parser reads it.
    const auto r = run({ "-c", R"sh(exec "$0" -style Fusion --install_dir "$1$(printf '\351')" --quiet)sh",
                         QString::fromStdString(binary_dir() + "/InstallSetup"),
                         QString::fromStdString(scratch.path() + "/caf") },
                       "/bin/sh");
    EXPECT_EQ(r.exit_code, 255) << r.err;
    // Named as every message names a byte that begins no character.
    EXPECT_EQ(first_line(r.out).second, scratch.path() + "/caf\\xe9 is a invalid path. exit.\n");
    EXPECT_FALSE(anything_installed());
    for (const auto& entry : fs::directory_iterator(scratch.path())) {
        EXPECT_EQ(entry.path().filename().string().rfind("caf", 0), std::string::npos) << entry.path();
    }
}

TEST_F(E2e, QuietInstallIntoFolderWithBlanks)
{
    const fs::path payload = make_payload(fs::path(scratch.path()) / "payload");
    point_to(payload);
    const fs::path apps = fs::path(scratch.path()) / "My Apps";
    const fs::path target = apps / "VtClient";
    // An earlier client with a file the new payload does not have, and a neighbour that must stay.
    write_file((target / "stale" / "old.dll").string(), "old");
    write_file((apps / "neighbour.txt").string(), "keep");

    const auto r = run({ "--quiet", "--install_dir", QString::fromStdString(apps.string()) });
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;

    EXPECT_FALSE(fs::exists(target / "stale"));
    EXPECT_EQ(read_whole(apps / "neighbour.txt"), "keep");
    expect_mirror(payload, target);

    const fs::path desktop_link = home / "Desktop" / fs::u8path(u8"Vantora渲染农场.lnk");
    const fs::path menu = data_home / "applications" / "Vantora";
    EXPECT_TRUE(fs::is_symlink(desktop_link)) << desktop_link;
    EXPECT_TRUE(fs::is_directory(menu));
    EXPECT_TRUE(fs::is_symlink(menu / fs::u8path(u8"Vantora渲染农场.lnk")));
    EXPECT_TRUE(fs::is_symlink(menu / fs::u8path(u8"卸载Vantora渲染农场.lnk")));

    // The target in the uninstall entry is Windows-form text of the folder given.
    const std::string win_target = [&] {
        std::string t = target.string();
        std::replace(t.begin(), t.end(), '/', '\\');
        return t;
    }();
    const std::string hive = read_hive();
    const std::vector<std::pair<std::string, std::string>> values = {
        { "DisplayName", "\"" + std::string(u8"Vantora渲染农场") + "\"" },
        { "InstallLocation", "\"" + reg_escape(win_target) + "\"" },
        { "UninstallString", "\"" + reg_escape(win_target + "\\uninst.exe") + "\"" },
        { "DisplayIcon", "\"" + reg_escape(win_target + "\\VtLauncher.exe") + "\"" },
        { "Publisher", "\"" + std::string(u8"Kelvane科技有限公司") + "\"" },
        { "DisplayVersion", "\"2.10.0\"" },
        { "HelpLink", "" },
        { "NoModify", "dword:00000001" },
        { "NoRepair", "dword:00000001" },
        { "EstimatedSize", "dword:00032000" },
    };
    const auto key = hive.find("\\CurrentVersion\\Uninstall\\Vantora]");
    ASSERT_NE(key, std::string::npos) << hive;
    std::size_t last = key;
    for (const auto& [name, data] : values) {
        const std::string head = "\"" + name + "\"=";
        const auto at = hive.find(head);
        ASSERT_NE(at, std::string::npos) << name << " missing from\n" << hive;
        EXPECT_GT(at, last) << name << " out of order";
        last = at;
        if (!data.empty()) {
            EXPECT_EQ(hive.compare(at + head.size(), data.size(), data), 0) << name << "\n" << hive;
        }
    }

    EXPECT_FALSE(fs::exists(launcher_log)) << "a quiet install must not start the client";
}

TEST_F(E2e, PrefixesInstallQuietlyIntoTheGivenFolder)
{
    const fs::path payload = make_payload(fs::path(scratch.path()) / "payload");
    point_to(payload);
    const fs::path apps = fs::path(scratch.path()) / "Apps";
    const auto r = run({ "--inst", QString::fromStdString(apps.string()), "--q", "--mo", "update" });
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    expect_mirror(payload, apps / "VtClient");
}

TEST_F(E2e, QuietWithoutPointerFileFailsBeforeCopying)
{
    make_payload(fs::path(scratch.path()) / "payload");
    const fs::path apps = fs::path(scratch.path()) / "Apps";
    const auto r = run({ "--quiet", "--install_dir", QString::fromStdString(apps.string()) });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("tmp.txt"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(apps));
    EXPECT_FALSE(anything_installed());
}

struct UnsafeCase {
    const char* name;
    const char* payload; ///< relative to the scratch folder
    const char* install_dir; ///< relative to the scratch folder
};

void PrintTo(const UnsafeCase& c, std::ostream* os)
{
    *os << "payload " << c.payload << ", --install_dir " << c.install_dir;
}

class UnsafeTarget : public E2e, public testing::WithParamInterface<UnsafeCase>
{
};

TEST_P(UnsafeTarget, RefusedWithPayloadIntact)
{
    const fs::path payload = make_payload(fs::path(scratch.path()) / GetParam().payload);
    point_to(payload);
    const auto before = files_under(payload);
    const fs::path dir = fs::path(scratch.path()) / GetParam().install_dir;
    const auto r = run({ "--quiet", "--install_dir", QString::fromStdString(dir.string()) });
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_FALSE(r.err.empty());
    EXPECT_EQ(files_under(payload), before);
    EXPECT_FALSE(anything_installed());
}

INSTANTIATE_TEST_SUITE_P(E2e, UnsafeTarget,
                         testing::Values(UnsafeCase{ "TargetIsPayload", "src/VtClient", "src" },
                                         UnsafeCase{ "PayloadInsideTarget", "src/VtClient/payload", "src" }),
                         [](const testing::TestParamInfo<UnsafeCase>& info) { return std::string(info.param.name); });

/// What a quiet install that cannot finish leaves: no shortcut, no uninstall entry, no client started.
class FailedInstall : public E2e
{
protected:
    void expect_nothing_finished() const
    {
        EXPECT_FALSE(fs::exists(home / "Desktop" / fs::u8path(u8"Vantora渲染农场.lnk")));
        EXPECT_FALSE(fs::exists(data_home / "applications" / "Vantora"));
        EXPECT_EQ(read_hive().find("Uninstall\\Vantora"), std::string::npos);
        EXPECT_FALSE(fs::exists(launcher_log));
    }

    /// Why the run failed is on standard error, once, where a script looks for it, and not on standard output too.
    static void expect_said_once(const std::string& why, const RunResult& r)
    {
        const auto first = r.err.find(why);
        EXPECT_NE(first, std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(why, first + 1), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find(why), std::string::npos) << r.out;
    }

    /// Every file at the target is whole: a copy of its payload file, not a part of one.
    static void expect_no_cut_short_file(const fs::path& payload, const fs::path& target)
    {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(target, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (it->is_regular_file()) {
                const fs::path rel = it->path().lexically_relative(target);
                EXPECT_TRUE(read_whole(it->path()) == read_whole(payload / rel)) << rel << " is not a whole copy";
            }
        }
    }
};

TEST_F(FailedInstall, FilesThatCannotBeWrittenEndTheQuietRunWithCodeOne)
{
    const fs::path payload = make_payload(fs::path(scratch.path()) / "payload");
    point_to(payload);
    const fs::path apps = fs::path(scratch.path()) / "Apps";
    // A file-size limit of 0 makes every write fail; it must not end the program by signal.
    const auto r = run({ "--fsize=0", "--", QString::fromStdString(binary_dir() + "/InstallSetup"), "--quiet",
                         "--install_dir", QString::fromStdString(apps.string()) },
                       "/usr/bin/prlimit");

    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    expect_said_once("could not be copied", r);
    expect_nothing_finished();
    expect_no_cut_short_file(payload, apps / "VtClient");
}

TEST_F(FailedInstall, ARefusalIsSaidOnceOnStandardError)
{
    point_to(fs::path(scratch.path()) / "no payload");
    const fs::path apps = fs::path(scratch.path()) / "Apps";
    const auto r = run({ "--quiet", "--install_dir", QString::fromStdString(apps.string()) });

    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    expect_said_once("the payload folder does not exist", r);
    expect_nothing_finished();
}

TEST_F(FailedInstall, FullDiskEndsTheQuietRunWithCodeOneAndNoCutShortFile)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "mounting a small file system needs root";
    }
    const fs::path payload = make_payload(fs::path(scratch.path()) / "payload");
    point_to(payload);
    const fs::path disk = fs::path(scratch.path()) / "disk";
    const fs::path copies = fs::path(scratch.path()) / "copies";
    fs::create_directories(disk);
    // The small disk lives in a mount namespace of its own, so it goes with the run; what was
    // copied onto it is kept beside it first.
    const std::string script = R"(mount -t tmpfs -o size=64k tmpfs "$1" || exit 99
"$2" --quiet --install_dir "$1"; code=$?
cp -a "$1/VtClient" "$3" 2>/dev/null
exit $code)";
    const auto r
        = run({ "-m", "/bin/sh", "-c", QString::fromStdString(script), "sh", QString::fromStdString(disk.string()),
                QString::fromStdString(binary_dir() + "/InstallSetup"), QString::fromStdString(copies.string()) },
              "/usr/bin/unshare");
    if (r.exit_code == 99) {
        GTEST_SKIP() << "no tmpfs can be mounted here: " << r.err;
    }

    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("could not be copied"), std::string::npos) << r.err;
    expect_nothing_finished();
    ASSERT_TRUE(fs::exists(copies / "VtLauncher.exe")) << r.out;
    expect_no_cut_short_file(payload, copies);
}

TEST_F(FailedInstall, PayloadWithoutFilesKeepsTheOldClient)
{
    const fs::path payload = fs::path(scratch.path()) / "payload";
    fs::create_directories(payload / "empty" / "deeper");
    point_to(payload);
    const fs::path apps = fs::path(scratch.path()) / "Apps";
    write_file((apps / "VtClient" / "VtLauncher.exe").string(), "old client");

    const auto r = run({ "--quiet", "--install_dir", QString::fromStdString(apps.string()) });

    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("holds no files"), std::string::npos) << r.err;
    EXPECT_EQ(read_whole(apps / "VtClient" / "VtLauncher.exe"), "old client");
    expect_nothing_finished();
}

TEST_F(FailedInstall, LinkLeftInAFolderTheUserCannotEmptyIsNotWrittenThrough)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "the case needs a second user, made with setpriv as root";
    }
    const fs::path payload = fs::path(scratch.path()) / "payload";
    write_file((payload / "VtLauncher.exe").string(), "launcher");
    write_file((payload / "ro" / "a.dll").string(), "payload bytes");
    point_to(payload);
    const fs::path apps = fs::path(scratch.path()) / "Apps";
    const fs::path outside = fs::path(scratch.path()) / "outside.txt";
    write_file(outside.string(), "keep me");
    // The old client holds a folder its user may not change, so the removal leaves the link in it.
    fs::create_directories(apps / "VtClient" / "ro");
    fs::create_symlink(outside, apps / "VtClient" / "ro" / "a.dll");
    for (const auto& e : fs::recursive_directory_iterator(scratch.path())) {
        ::lchown(e.path().c_str(), 65534, 65534);
    }
    ::lchown(scratch.path().c_str(), 65534, 65534);
    fs::permissions(apps / "VtClient" / "ro", fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    fs::permissions(outside, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);

    const auto r = run({ "--reuid=65534", "--regid=65534", "--clear-groups", "--", installer_for_others(), "--quiet",
                         "--install_dir", QString::fromStdString(apps.string()) },
                       "/usr/bin/setpriv");

    // The link is replaced, not opened: the user could write the file it leads to, not the folder holding it.
    const fs::path link = apps / "VtClient" / "ro" / "a.dll";
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_NE(r.out.find(platform::error_text(EACCES) + ": " + link.string()), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("1 file could not be copied: \"" + shown(link) + "\""), std::string::npos) << r.err;
    EXPECT_EQ(read_whole(outside), "keep me");
    EXPECT_EQ(fs::status(outside).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    expect_nothing_finished();
}

TEST_F(FailedInstall, WhyAFileCouldNotBeCopiedIsSaidWhereAScriptReads)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "the case needs a second user, made with setpriv as root";
    }
    const fs::path payload = fs::path(scratch.path()) / "payload";
    const fs::path locked = payload / "plugins" / "locked.dll";
    write_file((payload / "VtLauncher.exe").string(), "launcher");
    write_file(locked.string(), "only root reads this");
    point_to(payload);
    const fs::path apps = fs::path(scratch.path()) / "Apps";
    for (const auto& e : fs::recursive_directory_iterator(scratch.path())) {
        ::lchown(e.path().c_str(), 65534, 65534);
    }
    ::lchown(scratch.path().c_str(), 65534, 65534);
    ::lchown(locked.c_str(), 0, 0);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);

    const auto r = run({ "--reuid=65534", "--regid=65534", "--clear-groups", "--", installer_for_others(), "--quiet",
                         "--install_dir", QString::fromStdString(apps.string()) },
                       "/usr/bin/setpriv");

    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    // Each attempt's error stays on standard output, as the system gives it.
    const std::string attempt = platform::error_text(EACCES) + ": " + locked.string();
    const auto first = r.out.find(attempt);
    EXPECT_NE(first, std::string::npos) << r.out;
    EXPECT_NE(r.out.find(attempt, first + attempt.size()), std::string::npos) << r.out;
    // The outcome, after the tools' own lines, names the file and last why it failed.
    expect_said_once("could not be copied", r);
    EXPECT_THAT(r.err,
                testing::EndsWith("\n1 file could not be copied: \""
                                  + shown(apps / "VtClient" / "plugins" / "locked.dll") + "\"; \"" + shown(locked)
                                  + "\": " + platform::error_text(EACCES) + "\n"));
    expect_nothing_finished();
}

TEST_F(FailedInstall, TargetThatReachesThePayloadThroughALinkOrADriveIsRefused)
{
    const fs::path real = fs::path(scratch.path()) / "real";
    const fs::path payload = make_payload(real / "VtClient" / "payload");
    point_to(payload);
    const auto before = files_under(payload);
    fs::create_directory_symlink(real, fs::path(scratch.path()) / "alias");

    for (const std::string& dir : { (fs::path(scratch.path()) / "alias").string(), "C:" + real.string() }) {
        const auto r = run({ "--quiet", "--install_dir", QString::fromStdString(dir) });
        EXPECT_EQ(r.exit_code, 1) << dir << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find("refusing"), std::string::npos) << r.err;
        EXPECT_EQ(files_under(payload), before) << dir;
    }
    expect_nothing_finished();
}

// --- one path text, one folder; every refusal before the removal; nothing hangs ----------------------------

/// Every entry below `root` with what it holds: a file's bytes, a link's own text, or its kind. Links are not
/// followed, so what a link leads to outside is compared where it lies.
std::map<std::string, std::string> snapshot(const fs::path& root)
{
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string rel = it->path().lexically_relative(root).string();
        // Every install takes the user's install lock, and its file stays for the next one.
        if (rel == "config/VantoraInstaller" || rel == "config/VantoraInstaller/install.lock") {
            continue;
        }
        if (it->is_symlink(ec)) {
            out[rel] = "link to " + fs::read_symlink(it->path(), ec).string();
        } else if (it->is_directory(ec)) {
            out[rel] = "folder";
        } else if (it->is_regular_file(ec)) {
            out[rel] = read_whole(it->path());
        } else {
            out[rel] = "other";
        }
    }
    return out;
}

// --- one install at a time ----------------------------------------------------------------------------------

/// Two installers of one user. The first is held in its finishing steps, holding the install lock, by the registry
/// stand-in's writer lock, which the test takes as another writer of the hive would: the uninstall entry waits for
/// it, for a few seconds at most.
class OneInstallAtATime : public FailedInstall
{
protected:
    OneInstallAtATime()
        : payload(make_payload(fs::path(scratch.path()) / "payload"))
        , apps(fs::path(scratch.path()) / "Apps")
    {
        point_to(payload);
        write_file((apps / "VtClient" / "VtLauncher.exe").string(), "old client");
    }

    ~OneInstallAtATime() override { let_the_hive_go(); }

    void hold_the_hive()
    {
        fs::create_directories(config_home / "VantoraInstaller");
        m_hive_lock = ::open((config_home / "VantoraInstaller" / "HKEY_CURRENT_USER.reg.lock").c_str(),
                             O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(m_hive_lock, 0) << std::strerror(errno);
        ASSERT_EQ(::flock(m_hive_lock, LOCK_EX), 0) << std::strerror(errno);
    }

    void let_the_hive_go()
    {
        if (m_hive_lock >= 0) {
            ::close(m_hive_lock);
            m_hive_lock = -1;
        }
    }

    /// Starts the quiet install into Apps and waits until it has copied the payload and made the desktop shortcut:
    /// it then waits for the hive, holding the install lock.
    void start_first(QProcess& first)
    {
        hold_the_hive();
        start(first, { "--quiet", "--install_dir", QString::fromStdString(apps.string()) });
        const fs::path desktop_link = home / "Desktop" / fs::u8path(u8"Vantora渲染农场.lnk");
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!fs::is_symlink(desktop_link) && first.state() != QProcess::NotRunning
               && std::chrono::steady_clock::now() < until) {
            first.waitForFinished(10);
        }
        ASSERT_TRUE(fs::is_symlink(desktop_link)) << first.readAllStandardError().toStdString();
        ASSERT_EQ(first.state(), QProcess::Running);
    }

    /// The installer itself, the one child of the unshare that confines it.
    static pid_t installer_of(const QProcess& p)
    {
        for (const auto& e : fs::directory_iterator("/proc")) {
            const std::string stat = read_whole(e.path() / "stat");
            const auto close = stat.rfind(')');
            if (close == std::string::npos) {
                continue;
            }
            int parent = 0;
            char state = 0;
            if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == p.processId()) {
                return static_cast<pid_t>(std::stol(e.path().filename().string()));
            }
        }
        return 0;
    }

    const fs::path payload;
    const fs::path apps;

private:
    int m_hive_lock = -1;
};

TEST_F(OneInstallAtATime, ASecondInstallEndsBeforeItEndsOrRemovesAnythingAndTheFirstEndsWhole)
{
    QProcess first;
    start_first(first);
    const auto copied = snapshot(apps);

    // Into the same folder, spelt another way: the lock is the user's, whatever the folder.
    const auto second = run({ "--quiet", "--install_dir", QString::fromStdString((apps / ".").string()) });

    EXPECT_EQ(second.exit_code, 1) << second.out << second.err;
    EXPECT_NE(second.err.find("another install into \""), std::string::npos) << second.err;
    EXPECT_NE(second.err.find("Apps\\VtClient\" is running"), std::string::npos) << second.err;
    EXPECT_EQ(snapshot(apps), copied);

    let_the_hive_go();
    const RunResult r = finish(first);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    expect_mirror(payload, apps / "VtClient");
    EXPECT_NE(read_hive().find("Uninstall\\Vantora"), std::string::npos);
}

TEST_F(OneInstallAtATime, AKilledHolderLeavesNothingThatBlocksTheNextInstall)
{
    QProcess first;
    start_first(first);
    const pid_t holder = installer_of(first);
    ASSERT_GT(holder, 0);

    ASSERT_EQ(::kill(holder, SIGKILL), 0) << std::strerror(errno);
    finish(first);
    let_the_hive_go();
    const auto r = run({ "--quiet", "--install_dir", QString::fromStdString(apps.string()) });

    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    expect_mirror(payload, apps / "VtClient");
    EXPECT_NE(read_hive().find("Uninstall\\Vantora"), std::string::npos);
}

/// How one hostile or careless case is run, and what its refusal must say.
struct HostileRun {
    QStringList args;
    std::string program; ///< empty: InstallSetup itself
    std::vector<std::string> says;
    std::string skip; ///< why the case cannot be made here; empty when it can
};

/// A scratch user with a payload, an old client in Apps\VtClient and someone else's folders beside it. The
/// cases of the table below build on it through its public part.
class Hostile : public E2e
{
public:
    fs::path root() const { return scratch.path(); }
    fs::path pointer_file() const { return appdata / "VtClient" / "tmp.txt"; }
    /// The user's install lock, its folder made.
    fs::path lock_file() const
    {
        fs::create_directories(config_home / "VantoraInstaller");
        return config_home / "VantoraInstaller" / "install.lock";
    }
    void point_payload_to(const fs::path& folder) { point_to(folder); }

protected:
    void SetUp() override
    {
        E2e::SetUp();
        payload = make_payload(fs::path(scratch.path()) / "payload");
        point_to(payload);
        write_file(client / "VtLauncher.exe", "old client");
        write_file(client / "data" / "d.bin", "old data");
        write_file(fs::path(scratch.path()) / "other" / "keep.txt", "someone else's");
    }

public:
    QString installer() const { return QString::fromStdString(binary_dir() + "/InstallSetup"); }

    /// The quiet install into Apps, inside a private mount namespace (a user namespace of its own where the test
    /// is not root) after `mounts`, a shell line of mount commands over "$S", the scratch folder.
    HostileRun with_mounts(const std::string& mounts, std::vector<std::string> says) const
    {
        const std::string script
            = "cd \"$1\" && { " + mounts + "; } || exit 99\nexec \"$2\" --quiet --install_dir \"$3\"";
        return { { "--map-root-user", "--mount", "--propagation", "private", "/bin/sh", "-c",
                   QString::fromStdString(script), "sh", QString::fromStdString(scratch.path()), installer(),
                   QString::fromStdString(apps.string()) },
                 "/usr/bin/unshare",
                 std::move(says),
                 {} };
    }

    /// The quiet install into Apps as the unprivileged user 65534, who then owns the scratch folder but for
    /// `kept` folders, which stay root's and closed to others.
    HostileRun as_user(const std::vector<fs::path>& kept, std::vector<std::string> says)
    {
        if (geteuid() != 0) {
            return { {}, {}, {}, "the case needs a second user, made with setpriv as root" };
        }
        for (const auto& e : fs::recursive_directory_iterator(scratch.path())) {
            ::lchown(e.path().c_str(), 65534, 65534);
        }
        ::lchown(scratch.path().c_str(), 65534, 65534);
        for (const fs::path& folder : kept) {
            ::lchown(folder.c_str(), 0, 0);
            fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
        }
        return { { "--reuid=65534", "--regid=65534", "--clear-groups", "--", installer_for_others(), "--quiet",
                   "--install_dir", QString::fromStdString(apps.string()) },
                 "/usr/bin/setpriv",
                 std::move(says),
                 {} };
    }

    HostileRun plain(std::vector<std::string> says) const
    {
        return { { "--quiet", "--install_dir", QString::fromStdString(apps.string()) }, {}, std::move(says), {} };
    }

    fs::path payload;
    const fs::path apps = fs::path(scratch.path()) / "Apps";
    const fs::path client = apps / "VtClient";
};

struct HostileCase {
    const char* name;
    std::function<HostileRun(Hostile&)> make;
};

void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.name;
}

class RefusedBeforeTheRemoval : public Hostile, public testing::WithParamInterface<HostileCase>
{
};

TEST_P(RefusedBeforeTheRemoval, EndsWithCodeOneNamingTheCauseAndChangesNothing)
{
    const HostileRun how = GetParam().make(*this);
    if (!how.skip.empty()) {
        GTEST_SKIP() << how.skip;
    }
    const auto before = snapshot(scratch.path());

    const auto r = how.program.empty() ? run(how.args) : run(how.args, how.program);

    if (r.exit_code == 99) {
        GTEST_SKIP() << "no private mount namespace can be made here: " << r.err;
    }
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    for (const std::string& word : how.says) {
        EXPECT_NE(r.err.find(word), std::string::npos) << "no \"" << word << "\" in\n" << r.err;
    }
    // The old client, the payload and everything beside them as they were; no shortcut, no uninstall entry.
    EXPECT_EQ(snapshot(scratch.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    E2e, RefusedBeforeTheRemoval,
    testing::Values(
        // The removal would leave a mount point and what lies behind it, and the copy then write there.
        HostileCase{ "MountInTheOldClient",
                     [](Hostile& h) {
                         return h.with_mounts(R"(mount --bind other Apps/VtClient/data)",
                                              { "another file system is mounted at", shown(h.client / "data") });
                     } },
        HostileCase{ "MountAtTheOldClient",
                     [](Hostile& h) {
                         return h.with_mounts(R"(mount --bind other Apps/VtClient)",
                                              { "another file system is mounted at", shown(h.client) });
                     } },
        // A folder of the payload that is a folder of the old client, though no link says so.
        HostileCase{ "PayloadFolderBoundToAFolderOfTheOldClient",
                     [](Hostile& h) {
                         fs::create_directories(h.payload / "data");
                         return h.with_mounts(R"(mount --bind Apps/VtClient/data payload/data)",
                                              { "lies in the target folder", shown(h.payload / "data") });
                     } },
        HostileCase{ "PayloadLinkIntoTheOldClient",
                     [](Hostile& h) {
                         fs::create_directory_symlink(h.client / "data", h.payload / "data");
                         return h.plain({ "lies in the target folder", shown(h.payload / "data") });
                     } },
        HostileCase{ "PayloadFileLinkIntoTheOldClient",
                     [](Hostile& h) {
                         fs::create_symlink(h.client / "data" / "d.bin", h.payload / "d.bin");
                         return h.plain({ "leads through the target folder", shown(h.payload / "d.bin") });
                     } },
        HostileCase{ "PayloadLinkToTheFolderHoldingTheOldClient",
                     [](Hostile& h) {
                         fs::create_directory_symlink(h.apps, h.payload / "up");
                         return h.plain({ "holds the target folder", shown(h.payload / "up") });
                     } },
        // Folders L0 to L20, each holding two links to the next: the last is reached 2^20 times. More levels
        // are no more endless, and twenty links in a path stay within the system's limit even where it retries.
        HostileCase{ "LinksThatFanOut",
                     [](Hostile& h) {
                         const fs::path fan = h.root() / "fan";
                         for (int i = 0; i <= 20; ++i) {
                             fs::create_directories(fan / ("L" + std::to_string(i)));
                         }
                         for (int i = 0; i < 20; ++i) {
                             const fs::path next = "../L" + std::to_string(i + 1);
                             fs::create_directory_symlink(next, fan / ("L" + std::to_string(i)) / "a");
                             fs::create_directory_symlink(next, fan / ("L" + std::to_string(i)) / "b");
                         }
                         write_file(fan / "L20" / "f.txt", "x");
                         h.point_payload_to(fan / "L0");
                         return h.plain({ "far larger than any client" });
                     } },
        // Each name fits, the whole path below the target does not; the payload's own path does.
        HostileCase{ "TargetPathTooLong",
                     [](Hostile& h) {
                         const std::string name(200, 'n');
                         write_file(h.payload / name / name / name / name / "f.txt", "deep");
                         fs::path deep = h.root() / "deep";
                         for (int i = 0; i < 17; ++i) {
                             deep /= name;
                         }
                         write_file(deep / "VtClient" / "VtLauncher.exe", "old client");
                         HostileRun how = h.plain({ "would be too long for this system", "f.txt\"" });
                         how.args[2] = QString::fromStdString(deep.string());
                         return how;
                     } },
        // A pipe waits for a writer for ever; an endless device fills the memory; a huge file is no path.
        HostileCase{ "PointerIsAFifo",
                     [](Hostile& h) {
                         const fs::path pointer = h.pointer_file();
                         fs::remove(pointer);
                         ::mkfifo(pointer.c_str(), 0644);
                         return h.plain({ "tmp.txt", "Not a regular file" });
                     } },
        HostileCase{ "PointerLeadsToAnEndlessDevice",
                     [](Hostile& h) {
                         const fs::path pointer = h.pointer_file();
                         fs::remove(pointer);
                         fs::create_symlink("/dev/zero", pointer);
                         return h.plain({ "tmp.txt", "Not a regular file" });
                     } },
        HostileCase{ "PointerFarLongerThanAnyPath",
                     [](Hostile& h) {
                         write_file(h.pointer_file(), h.payload.string() + std::string(100000, 'x'));
                         return h.plain({ "tmp.txt", "Longer than 65536 bytes" });
                     } },
        HostileCase{ "VariableInTheTarget",
                     [](Hostile& h) {
                         HostileRun how = h.plain({ "the command shell may read %HOME% in it as a variable" });
                         how.args[2] = QString::fromStdString(h.root().string() + "/%HOME%");
                         return how;
                     } },
        // A file of the user's where the client folder would be: the removal cannot take it, and the copy would
        // fail on every file after the client had been ended.
        HostileCase{ "FileInPlaceOfTheClientFolder",
                     [](Hostile& h) {
                         fs::remove_all(h.client);
                         write_file(h.client, "the user's own file");
                         return h.plain({ "refusing to replace the target folder", "it is not a folder" });
                     } },
        // A payload problem is named as one, with the system's cause.
        HostileCase{ "PayloadTheUserMayNotRead",
                     [](Hostile& h) {
                         const fs::path closed = h.root() / "closed";
                         fs::create_directories(closed);
                         fs::rename(h.payload, closed / "payload");
                         h.point_payload_to(closed / "payload");
                         return h.as_user(
                             { closed },
                             { "the payload folder \"" + shown(closed / "payload") + "\"", std::strerror(EACCES) });
                     } },
        HostileCase{ "PayloadPathTooLong",
                     [](Hostile& h) {
                         fs::path far = h.payload;
                         for (int i = 0; i < 25; ++i) {
                             far /= std::string(200, 'p');
                         }
                         h.point_payload_to(far);
                         return h.plain({ "the payload folder \"", std::strerror(ENAMETOOLONG) });
                     } },
        // Another name of someone's file in the lock's place: the lock would write its folder into that file.
        HostileCase{ "HardLinkInPlaceOfTheLock",
                     [](Hostile& h) {
                         fs::create_hard_link(h.root() / "other" / "keep.txt", h.lock_file());
                         return h.plain({ "cannot take the install lock: Has more than one link, left as it is: "
                                          + h.lock_file().string() });
                     } },
        HostileCase{ "LinkInPlaceOfTheLock",
                     [](Hostile& h) {
                         fs::create_symlink(h.root() / "other" / "keep.txt", h.lock_file());
                         return h.plain({ "cannot take the install lock: " + platform::error_text(ELOOP) + ": "
                                          + h.lock_file().string() });
                     } }),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

TEST_F(Hostile, DotDotAfterALinkInstallsWhereWindowsWouldAndLeavesTheLinksTargetAlone)
{
    const fs::path other = fs::path(scratch.path()) / "other";
    write_file(other / "VtClient" / "p.txt", "precious");
    fs::create_directories(other / "deep");
    fs::create_directory_symlink(other / "deep", apps / "lnk");
    const auto others_before = snapshot(other);

    // On Windows "Apps\lnk\.." is "Apps", wherever the link leads.
    const auto r = run({ "--quiet", "--install_dir", QString::fromStdString((apps / "lnk" / "..").string()) });

    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(snapshot(other), others_before);
    expect_mirror(payload, client);
    EXPECT_FALSE(fs::exists(client / "data")) << "the old client was not removed";
    // The text stays as it was given; what it names on this host is the installed client.
    EXPECT_NE(read_hive().find(reg_escape(shown(apps / "lnk" / ".." / "VtClient"))), std::string::npos) << read_hive();
    EXPECT_EQ(read_whole(home / "Desktop" / fs::u8path(u8"Vantora渲染农场.lnk")),
              read_whole(payload / "VtLauncher.exe"));
}

TEST_F(Hostile, PipesSocketsAndDevicesInThePayloadArePassedOverAndTheRestInstalled)
{
    ASSERT_EQ(::mkfifo((payload / "pipe").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", payload / "plugins" / "zero");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string sock_path = (payload / "config" / "socket").string();
    ASSERT_LT(sock_path.size(), sizeof address.sun_path);
    std::copy(sock_path.begin(), sock_path.end(), address.sun_path);
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(sock);

    const auto r = run({ "--quiet", "--install_dir", QString::fromStdString(apps.string()) });

    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    expect_mirror(payload, client);
    for (const char* passed_over : { "pipe", "plugins/zero", "config/socket" }) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(client / passed_over))) << passed_over;
    }
}

TEST_F(Hostile, APercentSignThatNamesNoVariableIsNoReasonToRefuse)
{
    // A user whose profile folder is "50%off" installs into the default folder below it.
    const fs::path roaming = fs::path(scratch.path()) / "50%off" / "AppData" / "Roaming";
    fs::create_directories(roaming);
    fs::rename(appdata / "VtClient", roaming / "VtClient");
    edit_environment
        = [roaming](QProcessEnvironment& env) { env.insert("APPDATA", QString::fromStdString(roaming.string())); };

    const auto r = run({ "--quiet" });

    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    expect_mirror(payload, roaming / "Vantora" / "VtClient");
}

// --- the APPDATA variable ------------------------------------------------------------------------------

enum class AppdataValue { Unset, Empty, NamesAFile, NamesNothing, Folder, LinkToFolder };

struct AppdataCase {
    const char* name;
    AppdataValue value;
};

void PrintTo(const AppdataCase& c, std::ostream* os)
{
    *os << c.name;
}

/// Runs with APPDATA set as the row says; the scratch application-data folder always holds a good
/// pointer file, so a run that wrongly settles on it installs instead of failing.
class Appdata : public E2e, public testing::WithParamInterface<AppdataCase>
{
protected:
    void SetUp() override
    {
        payload = make_payload(fs::path(scratch.path()) / "payload");
        point_to(payload);
        const fs::path a_file = fs::path(scratch.path()) / "appdata.txt";
        const fs::path a_link = fs::path(scratch.path()) / "appdata-link";
        std::optional<fs::path> value;
        switch (GetParam().value) {
        case AppdataValue::Unset:
            break;
        case AppdataValue::Empty:
            value = fs::path();
            break;
        case AppdataValue::NamesAFile:
            write_file(a_file, "not a folder");
            value = a_file;
            break;
        case AppdataValue::NamesNothing:
            value = fs::path(scratch.path()) / "no-such-folder";
            break;
        case AppdataValue::Folder:
            value = appdata;
            break;
        case AppdataValue::LinkToFolder:
            fs::create_directory_symlink(appdata, a_link);
            value = a_link;
            break;
        }
        edit_environment = [value](QProcessEnvironment& env) {
            env.remove("APPDATA");
            if (value) {
                env.insert("APPDATA", QString::fromStdString(value->string()));
            }
        };
    }

    fs::path payload;
};

class AppdataFallback : public Appdata
{
};

TEST_P(AppdataFallback, ReadsThePointerUnderTheLoginNamesRoamingFolder)
{
    const std::string roaming = R"(c:\users\)" + platform::login_name() + R"(\APPDATA\Roaming)";
    const std::string pointer = roaming + R"(\VtClient\tmp.txt)";
    if (fs::exists(platform::host_path(roaming))) {
        GTEST_SKIP() << "this machine has a real " << roaming << ", which a quiet run would install from";
    }
    const auto r = run({ "--quiet" });
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(pointer), std::string::npos) << "expected the pointer file " << pointer << " in\n" << r.err;
    EXPECT_FALSE(anything_installed());
    EXPECT_FALSE(fs::exists(launcher_log));
}

INSTANTIATE_TEST_SUITE_P(E2e, AppdataFallback,
                         testing::Values(AppdataCase{ "Unset", AppdataValue::Unset },
                                         AppdataCase{ "Empty", AppdataValue::Empty },
                                         AppdataCase{ "NamesAFile", AppdataValue::NamesAFile },
                                         AppdataCase{ "NamesNothing", AppdataValue::NamesNothing }),
                         [](const testing::TestParamInfo<AppdataCase>& info) { return std::string(info.param.name); });

class AppdataFolder : public Appdata
{
};

TEST_P(AppdataFolder, QuietInstallGoesIntoItsVantoraFolder)
{
    const auto r = run({ "--quiet" });
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    expect_mirror(payload, appdata / "Vantora" / "VtClient");
}

INSTANTIATE_TEST_SUITE_P(E2e, AppdataFolder,
                         testing::Values(AppdataCase{ "Folder", AppdataValue::Folder },
                                         AppdataCase{ "LinkToFolder", AppdataValue::LinkToFolder }),
                         [](const testing::TestParamInfo<AppdataCase>& info) { return std::string(info.param.name); });

/// A host with no display, where the user chose no Qt platform either.
void without_display(QProcessEnvironment& env)
{
    for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" }) {
        env.remove(name);
    }
}

std::size_t count_lines(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

struct NoDisplayCase {
    const char* name;
    std::vector<const char*> args;
    int exit_code;
};

void PrintTo(const NoDisplayCase& c, std::ostream* os)
{
    *os << c.name;
}

class NoDisplay : public E2e, public testing::WithParamInterface<NoDisplayCase>
{
};

TEST_P(NoDisplay, EndsAsWithADisplayExceptThatNoWindowCanOpen)
{
    point_to(make_payload(fs::path(scratch.path()) / "payload"));
    edit_environment = without_display;
    const auto r = run(to_args(GetParam().args));
    EXPECT_EQ(r.exit_code, GetParam().exit_code) << r.out << r.err;
    const auto [line, rest] = first_line(r.out);
    expect_main_id_line(line);
    if (GetParam().args.empty()) {
        EXPECT_EQ(rest, "");
        EXPECT_EQ(count_lines(r.err), 1u) << r.err;
        EXPECT_NE(r.err.find("--quiet"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(anything_installed());
}

INSTANTIATE_TEST_SUITE_P(E2e, NoDisplay,
                         testing::Values(NoDisplayCase{ "Help", { "--help" }, 0 },
                                         NoDisplayCase{ "UsageError", { "--mode", "bad" }, 2 },
                                         NoDisplayCase{ "RelativeFolder", { "--install_dir", "Games" }, 255 },
                                         NoDisplayCase{ "Interactive", {}, 1 },
                                         NoDisplayCase{ "PlatformOptionWithoutName", { "--help", "-platform" }, 0 }),
                         [](const testing::TestParamInfo<NoDisplayCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(E2e, QuietInstallWithoutDisplay)
{
    const fs::path payload = make_payload(fs::path(scratch.path()) / "payload");
    point_to(payload);
    edit_environment = without_display;
    const fs::path apps = fs::path(scratch.path()) / "Apps";
    const auto r = run({ "--quiet", "--install_dir", QString::fromStdString(apps.string()) });
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    expect_mirror(payload, apps / "VtClient");
    EXPECT_FALSE(fs::exists(launcher_log));
}

struct PlatformCase {
    const char* name;
    const char* display; ///< empty: none
    const char* platform; ///< empty: none chosen
};

void PrintTo(const PlatformCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlatformFailure : public E2e, public testing::WithParamInterface<PlatformCase>
{
};

TEST_P(PlatformFailure, EndsWithCode1AndQtsMessageInsteadOfAnAbort)
{
    edit_environment = [](QProcessEnvironment& env) {
        without_display(env);
        if (*GetParam().display) {
            env.insert("DISPLAY", GetParam().display);
        }
        if (*GetParam().platform) {
            env.insert("QT_QPA_PLATFORM", GetParam().platform);
        }
    };
    const auto r = run({ "--help" });
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("platform plugin"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(E2e, PlatformFailure,
                         testing::Values(PlatformCase{ "DisplayWithNoServer", ":9137", "" },
                                         PlatformCase{ "ChosenPlatformWithoutDisplay", "", "xcb" },
                                         PlatformCase{ "UnknownPlatform", "", "no-such-platform" }),
                         [](const testing::TestParamInfo<PlatformCase>& info) { return std::string(info.param.name); });

TEST_F(E2e, EndsOnlyTheClientProcessesOfItsOwnRun)
{
    const fs::path payload = make_payload(fs::path(scratch.path()) / "payload");
    point_to(payload);
    const fs::path apps = fs::path(scratch.path()) / "Apps";
    // Programs named like the client (in another case, as Windows names match): one started by
    // this test beside the installer, one started in the installer's own namespace just before it.
    const auto fake_client = [&](const std::string& folder, const std::string& name) {
        const fs::path file = fs::path(scratch.path()) / folder / name;
        fs::create_directories(file.parent_path());
        fs::copy_file("/bin/sleep", file);
        return file;
    };
    const fs::path beside = fake_client("beside", "VTCLIENT.EXE");
    const fs::path inside = fake_client("inside", "vtclient.exe");
    QProcess outside;
    outside.start(QString::fromStdString(beside.string()), { "60" });
    ASSERT_TRUE(outside.waitForStarted(k_timeout_ms));

    // The installer starts once the fake client runs under its own name, so the stand-in meets it.
    const QString script = R"sh("$0" 60 &
                               while [ "$(readlink /proc/$!/exe)" != "$(readlink -f "$0")" ]; do sleep 0.01; done
                               exec "$1" --quiet --install_dir "$2")sh";
    const QString installer = QString::fromStdString(binary_dir() + "/InstallSetup");
    const auto r = run(
        { "-c", script, QString::fromStdString(inside.string()), installer, QString::fromStdString(apps.string()) },
        "/bin/sh");

    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(r.err.find("\"VtClient.exe\" not found"), std::string::npos) << "the fake client inside was not ended\n"
                                                                           << r.err;
    EXPECT_NE(r.err.find("\"SceneProbe.exe\" not found"), std::string::npos) << r.err;
    EXPECT_FALSE(outside.waitForFinished(100)) << "a program beside the installer was ended";
    outside.kill();
    outside.waitForFinished(5000);
    expect_mirror(payload, apps / "VtClient");
}

// --- standard streams closed by the caller ------------------------------------------------------------------

struct ClosedCase {
    const char* name;
    const char* closes; ///< the shell's redirections that close the streams
    bool quiet; ///< a quiet install into Apps; otherwise --help
    int exit_code;
};

void PrintTo(const ClosedCase& c, std::ostream* os)
{
    *os << c.name;
}

class StreamsClosedByTheCaller : public E2e, public testing::WithParamInterface<ClosedCase>
{
};

/// A closed stream's number is the first that the system gives a file: the install lock, which the console's lines
/// would then be written into, and which a later refusal would quote as the folder.
TEST_P(StreamsClosedByTheCaller, KeepTheirLinesOutOfEveryFileAndAWriteStillFails)
{
    const fs::path payload = make_payload(fs::path(scratch.path()) / "payload");
    point_to(payload);
    const fs::path apps = fs::path(scratch.path()) / "Apps";
    write_file(apps / "VtClient" / "VtLauncher.exe", "old client");
    QStringList args = { "-c", QString("exec \"$0\" \"$@\" ") + GetParam().closes,
                         QString::fromStdString(binary_dir() + "/InstallSetup") };
    args += GetParam().quiet ? QStringList{ "--quiet", "--install_dir", QString::fromStdString(apps.string()) }
                             : QStringList{ "--help" };

    const auto r = run(args, "/bin/sh");

    EXPECT_EQ(r.exit_code, GetParam().exit_code) << r.out << r.err;
    if (GetParam().quiet) {
        expect_mirror(payload, apps / "VtClient");
        EXPECT_NE(read_hive().find("Uninstall\\Vantora"), std::string::npos);
        EXPECT_EQ(read_whole(config_home / "VantoraInstaller" / "install.lock"), shown(apps / "VtClient"));
    }
}

INSTANTIATE_TEST_SUITE_P(E2e, StreamsClosedByTheCaller,
                         testing::Values(ClosedCase{ "QuietInstallWithoutOutput", ">&- 2>&-", true, 0 },
                                         ClosedCase{ "QuietInstallWithoutAnyStream", "<&- >&- 2>&-", true, 0 },
                                         // The help that cannot be written is no success.
                                         ClosedCase{ "HelpWithoutStandardOutput", ">&-", false, 1 },
                                         ClosedCase{ "HelpWithoutAnyStream", "<&- >&- 2>&-", false, 1 }),
                         [](const testing::TestParamInfo<ClosedCase>& info) { return std::string(info.param.name); });

// --- what the console is told -------------------------------------------------------------------------------

/// The first character of `text` that a terminal would act on or cannot show as itself (a control character other
/// than the line end, a byte that begins no UTF-8 character), described; empty when there is none.
std::string first_raw(const std::string& text)
{
    for (std::size_t at = 0; at < text.size();) {
        const platform::Utf8Char c = platform::read_utf8(text, at);
        const std::uint32_t code = c.code_point;
        if (!c.valid || (code < 0x20 && code != '\n') || (code >= 0x7F && code <= 0x9F)) {
            return "byte " + std::to_string(static_cast<unsigned char>(text[at])) + " at " + std::to_string(at)
                + " after \"" + text.substr(at < 40 ? 0 : at - 40, std::min<std::size_t>(at, 40)) + "\"";
        }
        at += c.length;
    }
    return {};
}

/// How one run that names outside text is made, and what it must say.
struct TellingRun {
    QStringList args;
    std::string program; ///< empty: InstallSetup itself
    int exit_code;
    std::string says; ///< on standard output or standard error, written out
};

/// The scratch user with a payload; the cases below build on it through its public part.
class Telling : public E2e
{
public:
    ~Telling() override
    {
        if (m_lock >= 0) {
            ::close(m_lock);
        }
    }

    fs::path root() const { return scratch.path(); }
    QString installer() const { return QString::fromStdString(binary_dir() + "/InstallSetup"); }
    QStringList quiet() const
    {
        return { "--quiet", "--install_dir", QString::fromStdString((root() / "Apps").string()) };
    }
    void environment(std::function<void(QProcessEnvironment&)> edit) { edit_environment = std::move(edit); }

    /// Holds the user's install lock, as another installer would, with `text` in it.
    void hold_the_lock(const std::string& text)
    {
        fs::create_directories(config_home / "VantoraInstaller");
        m_lock
            = ::open((config_home / "VantoraInstaller" / "install.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(m_lock, 0) << std::strerror(errno);
        ASSERT_EQ(::flock(m_lock, LOCK_EX), 0) << std::strerror(errno);
        ASSERT_EQ(::pwrite(m_lock, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
    }

protected:
    void SetUp() override
    {
        E2e::SetUp();
        point_to(make_payload(fs::path(scratch.path()) / "payload"));
    }

private:
    int m_lock = -1;
};

struct TellingCase {
    const char* name;
    std::function<TellingRun(Telling&)> make;
};

void PrintTo(const TellingCase& c, std::ostream* os)
{
    *os << c.name;
}

class OutsideText : public Telling, public testing::WithParamInterface<TellingCase>
{
};

/// Paths, names and texts from outside reach the console whole, and written out as the window writes them.
TEST_P(OutsideText, ReachesTheConsoleWholeAndWrittenOut)
{
    const TellingRun how = GetParam().make(*this);
    if (HasFatalFailure()) {
        return;
    }

    const auto r = how.program.empty() ? run(how.args) : run(how.args, how.program);

    EXPECT_EQ(r.exit_code, how.exit_code) << r.out << r.err;
    EXPECT_EQ(first_raw(r.out), "");
    EXPECT_EQ(first_raw(r.err), "");
    EXPECT_NE((r.out + r.err).find(how.says), std::string::npos) << "no\n" << how.says << "\nin\n" << r.out << r.err;
    EXPECT_FALSE(anything_installed());
}

const std::string k_running = "\" is running; start this one again when it has ended\n";

INSTANTIATE_TEST_SUITE_P(
    E2e, OutsideText,
    testing::Values(
        TellingCase{ "LockHolderTextWithControlCharactersAndANul",
                     [](Telling& t) {
                         t.hold_the_lock(std::string("C:\\A\x1b[2J\0b\xff", 11));
                         return TellingRun{
                             t.quiet(), {}, 1, "another install into \"C:\\A\\x1b[2J\\0b\xEF\xBF\xBD" + k_running
                         };
                     } },
        // Read up to 64 KiB, far above any path, and the sentence still ends.
        TellingCase{ "LockHolderTextOfMoreThan64KiB",
                     [](Telling& t) {
                         t.hold_the_lock("\x1b" + std::string(70000, 'x'));
                         return TellingRun{ t.quiet(), {}, 1, "\"\\x1b" + std::string(65535, 'x') + k_running };
                     } },
        TellingCase{ "PointerFileInAFolderWithAnEscape",
                     [](Telling& t) {
                         const fs::path roaming = t.root() / "app\x1b[2Jdata";
                         fs::create_directories(roaming);
                         t.environment([roaming](QProcessEnvironment& env) {
                             env.insert("APPDATA", QString::fromStdString(roaming.string()));
                         });
                         return TellingRun{ t.quiet(), {}, 1, R"(app\x1b[2Jdata\VtClient\tmp.txt)" };
                     } },
        TellingCase{ "FormFileInAFolderWithAnEscape",
                     [](Telling& t) {
                         const fs::path setup = t.root() / "set\x1b[2Jup";
                         fs::create_directories(setup);
                         fs::copy_file(binary_dir() + "/InstallSetup", setup / "InstallSetup");
                         fs::copy(binary_dir() + "/backend", setup / "backend", fs::copy_options::recursive);
                         fs::remove(setup / "backend/plugins/ui/ui_file/install.ui");
                         return TellingRun{ { "--help" },
                                            (setup / "InstallSetup").string(),
                                            1,
                                            R"(set\x1b[2Jup/backend/plugins/ui/ui_file/install.ui: cannot read)" };
                     } },
        TellingCase{ "UsageErrorNamingAnEscape",
                     [](Telling&) {
                         return TellingRun{ { "--mode", "up\x1b[2Jdate" }, {}, 2, R"(up\x1b[2Jdate)" };
                     } },
        TellingCase{ "InvalidFolderWithAnEscape",
                     [](Telling&) {
                         return TellingRun{
                             { "--install_dir", "Ga\x1b[2Jmes" }, {}, 255, R"(Ga\x1b[2Jmes is a invalid path. exit.)"
                         };
                     } },
        // Qt names the display it could not reach.
        TellingCase{ "DisplayNameWithAnEscape",
                     [](Telling& t) {
                         t.environment([](QProcessEnvironment& env) {
                             without_display(env);
                             env.insert("DISPLAY", ":9137\x1b[2J");
                         });
                         return TellingRun{ { "--help" }, {}, 1, R"(:9137\x1b[2J)" };
                     } }),
    [](const testing::TestParamInfo<TellingCase>& info) { return std::string(info.param.name); });

} // namespace
