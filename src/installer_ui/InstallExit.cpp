#include "InstallExit.h"

#include "installer/InstallJob.h"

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
