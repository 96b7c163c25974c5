/*
 * Runs the install steps of an InstallJob for a Qt thread, converting between the object's Qt
 * strings and the job's std strings in both directions. Each call builds a fresh job through
 * make_job from old_file, new_file, current_local_files and any injected shell, then runs a single
 * step. Only run and get_full_files copy the job's folder and file list back through take_results.
 * run executes on the worker thread and turns the job's callbacks into this object's signals.
 */
#include "installer/OSThread.h"

#include <string>

namespace
{

std::vector<std::string> to_std(const QStringList& list)
{
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(list.size()));
    for (const QString& s : list) {
        out.push_back(s.toStdString());
    }
    return out;
}

} // namespace

OSThread::OSThread(QObject* parent)
    : QThread(parent)
{
}

OSThread::~OSThread()
{
    wait();
}

void OSThread::set_shell(InstallJob::Shell shell)
{
    m_shell = std::move(shell);
}

InstallJob OSThread::make_job() const
{
    InstallJob job;
    job.old_file = old_file.toStdString();
    job.new_file = new_file.toStdString();
    job.current_local_files = to_std(current_local_files);
    // An unset shell leaves the job's own default in place; only a shell injected through
    // set_shell replaces it.
    if (m_shell) {
        job.shell = m_shell;
    }
    return job;
}

void OSThread::take_results(const InstallJob& job)
{
    old_file = QString::fromStdString(job.old_file);
    QStringList files;
    files.reserve(static_cast<int>(job.current_local_files.size()));
    for (const std::string& file : job.current_local_files) {
        files.append(QString::fromStdString(file));
    }
    current_local_files = std::move(files);
}

void OSThread::run()
{
    // The worker's thread id is printed, so the log shows which thread ran the install.
    InstallJob::print_line("current id " + std::to_string(reinterpret_cast<quintptr>(QThread::currentThreadId())));
    // A run after a failed one starts from a fresh listing.
    current_local_files.clear();
    InstallJob job = make_job();
    // The signal is emitted from the worker thread, so receivers living in other threads get it
    // queued.
    job.progress = [this](int percent) { emit progress_signal(percent); };
    // The results are in place before any receiver hears of the end.
    job.succeeded = [this, &job] {
        take_results(job);
        emit success_signal();
    };
    job.failed = [this, &job](const std::string& why) {
        take_results(job);
        emit failure_signal(QString::fromStdString(why));
    };
    job.run();
}

void OSThread::get_full_files(const QStringList& file_list)
{
    InstallJob job = make_job();
    // Whatever the job held when it threw is still copied back before the exception goes on to the
    // caller.
    try {
        job.get_full_files(to_std(file_list));
    } catch (...) {
        take_results(job);
        throw;
    }
    take_results(job);
}

void OSThread::clear_installed(const QString& _path)
{
    // A throwaway job: nothing of it is copied back into this object.
    make_job().clear_installed(_path.toStdString());
}

void OSThread::copy()
{
    InstallJob job = make_job();
    job.progress = [this](int percent) { emit progress_signal(percent); };
    // Unlike run, these callbacks only emit; nothing of the job is taken back before receivers
    // hear of the end.
    job.succeeded = [this] { emit success_signal(); };
    job.failed = [this](const std::string& why) { emit failure_signal(QString::fromStdString(why)); };
    job.copy();
}

bool OSThread::copy_file(const QString& file, const QString& new_path)
{
    return make_job().copy_file(file.toStdString(), new_path.toStdString());
}

int OSThread::_progress(int _amn, int _total) const
{
    // Delegates to the job's static helper, so the thread and the job compute percentages the same
    // way.
    return InstallJob::progress_percent(_amn, _total);
}

void OSThread::process_kill(const QStringList& name_list)
{
    make_job().process_kill(to_std(name_list));
}
