/*
 * Slots that end a quiet install: exit code 0, or the error text on standard error and exit code
 * 1.
 */
#include "InstallExit.h"

#include "installer/InstallJob.h"

#include <QCoreApplication>

void quiet_exit_slot()
{
    QCoreApplication::exit(0);
}

void quiet_failure_slot(const QString& error_text)
{
    InstallJob::print_error_line(error_text.toStdString());
    QCoreApplication::exit(1);
}
