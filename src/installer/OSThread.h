#pragma once

#include "installer/InstallJob.h"

#include <QString>
#include <QStringList>
#include <QThread>

/// The install worker: lists the payload, ends the client, removes the old client folder and
/// copies the payload in a thread of its own, reporting only through its signals.
class OSThread : public QThread
{
    Q_OBJECT

public:
    explicit OSThread(QObject* parent = nullptr);
    /// Waits for a running copy: the worker never outlives the object it reports through.
    ~OSThread() override;

    QString old_file; ///< the payload folder; normalised by the run
    QString new_file; ///< the target folder, used as given
    QStringList current_local_files; ///< the payload's files of the latest run, in listing order

    /// Appends every file under the given paths to current_local_files. Throws platform::Error
    /// when a folder cannot be listed.
    void get_full_files(const QStringList& file_list);
    /// Copies every listed file from old_file to new_file with progress, retries the failures
    /// once and emits success_signal, or failure_signal when files still could not be copied.
    /// Throws platform::Error when a folder cannot be created.
    void copy();
    /// Copies one file; prints the error and yields false when it fails.
    bool copy_file(const QString& file, const QString& new_path);
    /// The whole percentage of `_amn` files out of `_total`, from 0 to 100.
    int _progress(int _amn, int _total) const;
    /// Ends the processes of the given image names and their own descendants.
    void process_kill(const QStringList& name_list);

signals:
    void progress_signal(int percent);
    /// The copy step ended with every file in place.
    void success_signal();
    /// The install failed: an unsafe target, a missing, empty or unreadable payload, a target
    /// folder that cannot be created, or files that could not be copied even on the retry.
    void failure_signal(QString message);

protected:
    void run() override;

private:
    /// Tests replace the command shell, so that they record the command lines rather than end the machine's
    /// processes named like the client; the installer never does.
    friend class OSThreadTestApi;
    void set_shell(InstallJob::Shell shell);

    void clear_installed(const QString& _path);

    InstallJob make_job() const;
    void take_results(const InstallJob& job);

    InstallJob::Shell m_shell;
};
