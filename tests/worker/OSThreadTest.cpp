/*
 * Runs the copy worker against real folders in a temporary directory, with its shell calls
 * replaced by a recorder, and checks what it reports. The Worker fixture ties the progress,
 * success and failure signals to lambdas owned by a receiver in the test thread, so each report
 * arrives queued and is stored in Heard. run_to_end starts the thread and serves the event loop
 * until an outcome and the thread's end have both come. The last test instead calls the worker's
 * steps directly in the test thread.
 */
#include "installer/OSThread.h"

#include "OSThreadTestApi.h"
#include "TestSupport.h"
#include "Tree.h"
#include "platform/WinPath.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

using testing::ElementsAre;
using testing::HasSubstr;
using winpath::join;

namespace
{

QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "worker_tests";
    static char* argv[] = { name, nullptr };
    // Made once and never freed, so every test in the process shares one application.
    static auto* instance = new QCoreApplication(argc, argv);
    return *instance;
}

/// What reached the interface thread, in order, through queued connections.
struct Heard {
    std::vector<int> progress;
    int successes = 0;
    QStringList failures;
    // Cleared for good by the first report handled in any other thread than the receiver's.
    bool all_in_main_thread = true;
};

class Worker : public testing::Test
{
protected:
    TempDir tmp;
    std::string payload = join(tmp.path(), "payload");
    std::string target = join(tmp.path(), "out", "VtClient");
    OSThread worker;
    QObject receiver; // lives in the test's thread, as the page controller does
    Heard heard;
    std::mutex commands_lock;
    std::vector<std::string> commands;

    void SetUp() override
    {
        app();
        // The recorder runs on the worker's thread, so the list is guarded by the lock; returning
        // 0 makes every command look successful.
        OSThreadTestApi::set_shell(worker, [this](const std::string& line) {
            std::lock_guard<std::mutex> hold(commands_lock);
            commands.push_back(line);
            return 0;
        });
        const auto check_thread = [this] {
            heard.all_in_main_thread = heard.all_in_main_thread && QThread::currentThread() == receiver.thread();
        };
        // With receiver as context and the worker emitting from its own thread, the connection is
        // queued and the lambda runs in the receiver's thread.
        QObject::connect(&worker, &OSThread::progress_signal, &receiver, [this, check_thread](int p) {
            check_thread();
            heard.progress.push_back(p);
        });
        QObject::connect(&worker, &OSThread::success_signal, &receiver, [this, check_thread] {
            check_thread();
            ++heard.successes;
        });
        QObject::connect(&worker, &OSThread::failure_signal, &receiver, [this, check_thread](const QString& why) {
            check_thread();
            heard.failures.append(why);
        });
    }

    /// Starts the worker and serves the event loop until its end has been delivered.
    void run_to_end()
    {
        // Counts outcomes heard before this run so that a repeated run waits for its own outcome,
        // not an earlier one.
        const int ends_before = heard.successes + heard.failures.size();
        worker.old_file = QString::fromStdString(payload);
        worker.new_file = QString::fromStdString(target);
        worker.start();
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            // Both conditions are needed: the outcome may be delivered while the thread is still
            // finishing.
            if (heard.successes + heard.failures.size() > ends_before && worker.isFinished()) {
                loop.quit();
            }
        });
        poll.start(5);
        // Upper bound of 20 seconds so a worker that never reports cannot hang the suite; the wait
        // below then fails the test.
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        ASSERT_TRUE(worker.wait(1000)) << "the worker did not end";
        // Delivers any reports queued after the loop quit.
        QCoreApplication::processEvents();
    }
};

TEST_F(Worker, ReportsProgressAndTheOutcomeQueuedIntoTheReceiversThread)
{
    tree::put(join(payload, "a.txt"), "A");
    tree::put(join(payload, "b.txt"), "B");
    tree::put(join(payload, "c.txt"), "C");
    tree::make_folder(join(target, "b.txt", "b.txt")); // b.txt cannot be copied

    testing::internal::CaptureStdout();
    run_to_end();
    const std::string out = testing::internal::GetCapturedStdout();

    // Three files give 33, 66 and 100, consistent with a truncated percentage: 100·1/3 = 33,
    // 100·2/3 = 66.
    EXPECT_THAT(heard.progress, ElementsAre(33, 66, 100));
    // A file still missing after the retry makes the install a failure that names it.
    EXPECT_EQ(heard.successes, 0);
    ASSERT_EQ(heard.failures.size(), 1);
    EXPECT_THAT(heard.failures.value(0).toStdString(), HasSubstr("1 file could not be copied"));
    EXPECT_THAT(heard.failures.value(0).toStdString(), HasSubstr("b.txt"));
    EXPECT_TRUE(heard.all_in_main_thread);
    EXPECT_EQ(commands.size(), 5u);
    EXPECT_EQ(worker.old_file.toStdString(), winpath::normalize(payload));
    // The listing keeps all three payload files, including the one that failed to copy.
    EXPECT_EQ(worker.current_local_files.size(), 3);
    EXPECT_EQ(tree::get(join(target, "c.txt")), "C");

    const auto id_at = out.find("current id ");
    ASSERT_EQ(id_at, 0u) << out;
    // The output must start with "current id ", 11 characters, followed by a thread id up to the
    // first newline.
    const std::string id = out.substr(11, out.find('\n') - 11);
    EXPECT_FALSE(id.empty());
    EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << id;
    // The printed id must differ from the test thread's, showing the copy ran on the worker's own
    // thread.
    EXPECT_NE(id, std::to_string(reinterpret_cast<quintptr>(QThread::currentThreadId())));
}

TEST_F(Worker, FailureIsSignalledWithItsTextAndNothingElse)
{
    tree::put(join(payload, "a.txt"));
    // A target whose last folder name differs from the expected one is rejected before any
    // listing, progress, command or copy, and the payload is left in place.
    target = join(tmp.path(), "not a client folder");

    testing::internal::CaptureStdout();
    run_to_end();
    testing::internal::GetCapturedStdout();

    EXPECT_THAT(heard.failures, ElementsAre(testing::_));
    EXPECT_THAT(heard.failures.value(0).toStdString(), HasSubstr("not a VtClient folder"));
    EXPECT_EQ(heard.successes, 0);
    EXPECT_TRUE(heard.progress.empty());
    EXPECT_TRUE(commands.empty());
    EXPECT_TRUE(tree::exists(join(payload, "a.txt")));
}

TEST_F(Worker, CanRunAgainAfterAFailureWithAFreshListing)
{
    testing::internal::CaptureStdout();
    run_to_end(); // the payload is not there yet
    ASSERT_EQ(heard.failures.size(), 1);

    tree::put(join(payload, "a.txt"), "A");
    // Two successful runs in a row: a listing of size 1 afterwards shows each run starts from a
    // fresh list instead of adding to the last.
    run_to_end();
    run_to_end();
    testing::internal::GetCapturedStdout();

    EXPECT_EQ(heard.successes, 2);
    EXPECT_EQ(worker.current_local_files.size(), 1);
    EXPECT_EQ(tree::get(join(target, "a.txt")), "A");
}

TEST_F(Worker, DestroyingTheWorkerWaitsForTheCopyToEnd)
{
    for (int i = 0; i < 300; ++i) {
        // 300 files spread over seven subfolders d0 to d6, so the target should end with 307
        // entries.
        tree::put(join(payload, "d" + std::to_string(i % 7), "f" + std::to_string(i)), std::string(4096, 'x'));
    }
    auto running = std::make_unique<OSThread>();
    OSThreadTestApi::set_shell(*running, [](const std::string&) { return 0; });
    running->old_file = QString::fromStdString(payload);
    running->new_file = QString::fromStdString(target);

    testing::internal::CaptureStdout();
    running->start();
    // Destroying the worker right after start; every entry being present afterwards shows the
    // destructor waited for the copy.
    running.reset();
    testing::internal::GetCapturedStdout();

    EXPECT_EQ(tree::entries(target).size(), 300u + 7u);
}

TEST_F(Worker, OperationsCalledDirectlyShareTheWorkersState)
{
    tree::put(join(payload, "one", "a.txt"), "A");
    tree::put(join(payload, "two", "b.txt"), "B");
    worker.old_file = QString::fromStdString(winpath::normalize(payload));
    worker.new_file = QString::fromStdString(target);
    QSignalSpy progress(&worker, &OSThread::progress_signal);
    QSignalSpy success(&worker, &OSThread::success_signal);

    // Two listings in a row add up, so the copy sees both files.
    worker.get_full_files({ QString::fromStdString(join(payload, "one")) });
    worker.get_full_files({ QString::fromStdString(join(payload, "two")) });
    worker.copy();

    EXPECT_EQ(worker.current_local_files.size(), 2);
    // Called directly in the test thread, the signals are emitted synchronously and counted at
    // once: one progress report per file and a single success.
    EXPECT_EQ(progress.size(), 2);
    EXPECT_EQ(success.size(), 1);
    EXPECT_EQ(tree::get(join(target, "two", "b.txt")), "B");
    EXPECT_EQ(worker._progress(1, 3), 33);
}

} // namespace
