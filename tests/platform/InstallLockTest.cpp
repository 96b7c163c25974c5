// The user's install lock: one holder at a time, and gone with its holder's process however that ends.
#include "PlatformTestSupport.h"
#include "TestSupport.h"

#include "platform/Error.h"
#include "platform/InstallLock.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

/// Whether a lock kept in `file` can be taken now; `held_for` says for what folder when it cannot.
bool free_now(const std::string& file, std::string& held_for)
{
    platform::InstallLock probe;
    return probe.try_take(file, R"(C:\probe\VtClient)", held_for);
}

TEST(InstallLock, OneHolderAtATimeAndTheRefusedLearnsItsFolder)
{
    TempDir dir;
    const std::string file = dir / "VantoraInstaller/install.lock";
    platform::InstallLock first;
    std::string held_for = "stale";
    ASSERT_TRUE(first.try_take(file, R"(C:\Games\Vantora Render\VtClient)", held_for));
    EXPECT_TRUE(first.held());
    EXPECT_EQ(held_for, "");

    platform::InstallLock second;
    EXPECT_FALSE(second.try_take(file, R"(D:\B\VtClient)", held_for));
    EXPECT_FALSE(second.held());
    EXPECT_EQ(held_for, R"(C:\Games\Vantora Render\VtClient)");

    first.release();
    EXPECT_FALSE(first.held());
    ASSERT_TRUE(second.try_take(file, R"(D:\B\VtClient)", held_for));
    // A holder's folder replaces the last one's whole, never behind a longer one.
    EXPECT_FALSE(first.try_take(file, R"(C:\Games\Vantora Render\VtClient)", held_for));
    EXPECT_EQ(held_for, R"(D:\B\VtClient)");
}

TEST(InstallLock, TheRefusedReadsWhatTheHolderWroteUpTo64KiB)
{
    TempDir dir;
    const std::string file = dir / "VantoraInstaller/install.lock";
    // No installer writes these, but whoever can write the file can; a NUL must not end the text early.
    const std::string odd("C:\\A\x1b[2J\0b\xff", 11);
    const std::string endless = "C:\\" + std::string(70000, 'x');
    for (const std::string& text : { odd, endless }) {
        platform::InstallLock holder;
        std::string held_for;
        ASSERT_TRUE(holder.try_take(file, text, held_for));
        platform::InstallLock refused;
        EXPECT_FALSE(refused.try_take(file, R"(D:\B\VtClient)", held_for));
        EXPECT_EQ(held_for, text.substr(0, 65536));
    }
}

TEST(InstallLock, AFileWithAnotherNameIsNeitherWrittenNorHeld)
{
    TempDir dir;
    const std::string file = dir / "VantoraInstaller/install.lock";
    const std::string someones = dir.write("notes.txt", "the user's own notes");
    std::filesystem::create_directories(dir / "VantoraInstaller");
    std::filesystem::create_hard_link(someones, file);

    platform::InstallLock lock;
    std::string held_for;
    try {
        lock.try_take(file, R"(C:\A\VtClient)", held_for);
        ADD_FAILURE() << "a lock was taken in a file with another name";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.cause(), "Has more than one link, left as it is") << e.what();
    }
    EXPECT_FALSE(lock.held());
    EXPECT_EQ(read_file(someones), "the user's own notes");
}

TEST(InstallLock, ALockFileThatCannotBeMadeIsAnErrorNamingIt)
{
    TempDir dir;
    const std::string blocker = dir.write("VantoraInstaller", "a file where the folder goes");
    platform::InstallLock lock;
    std::string held_for;
    try {
        lock.try_take(dir / "VantoraInstaller/install.lock", R"(C:\A\VtClient)", held_for);
        ADD_FAILURE() << "a lock was taken below a file";
    } catch (const platform::Error& e) {
        EXPECT_NE(std::string(e.what()).find("VantoraInstaller"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(lock.held());
}

TEST(InstallLock, GoesWithItsHoldersProcessKilledByForce)
{
    TempDir dir;
    const std::string file = dir / "VantoraInstaller/install.lock";
    const std::string holder_name = "VtLockHolder" + run_tag() + VT_EXE_SUFFIX;
    const std::string program = copy_helper(dir.path(), holder_name);
    OwnedProcess holder(dir / "holder.pid", holder_name);
    ASSERT_GT(platform::shell_execute("open", program,
                                      holder.pid_words() + " lock \"" + file + "\" \"C:\\Held\\VtClient\" 60", 0),
              32);
    ASSERT_TRUE(holder.started());

    // Read, not probed: a probe before the holder took the lock would take it first.
    ASSERT_TRUE(wait_until([&] { return read_file(file) == R"(C:\Held\VtClient)"; })) << "the holder never took it";
    std::string held_for;
    EXPECT_FALSE(free_now(file, held_for));

    // A kill leaves the holder no chance to let go itself.
    holder.end();
    ASSERT_TRUE(holder.ended()) << "the holder still runs";
    EXPECT_TRUE(wait_until([&] { return free_now(file, held_for); })) << "still held for " << held_for;
}

} // namespace
