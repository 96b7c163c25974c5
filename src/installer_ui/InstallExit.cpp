#include "InstallExit.h"

#include "installer/OSThread.h"

#include <QCoreApplication>

#include <iostream>

void quiet_exit_slot()
{
    QCoreApplication::exit(0);
}

void quiet_failure_slot(const QString& error_text)
{
    std::cerr << InstallJob::printable(error_text.toStdString()) << std::endl;
    QCoreApplication::exit(1);
}

void exit_when_install_ends(OSThread* worker, QObject* context)
{
    QObject::connect(worker, &OSThread::success_signal, context, &quiet_exit_slot);
    QObject::connect(worker, &OSThread::failure_signal, context, &quiet_failure_slot);
}
