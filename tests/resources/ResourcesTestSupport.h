#pragma once

#include "TestSupport.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdlib>

/// The QApplication for tests that build widgets, made on first use so that tests of code that
/// must run before it exists can still see none. Never destroyed: tearing it down among other
/// static objects at exit would outlive Qt's own globals.
inline QApplication& ensure_app()
{
    static int argc = 1;
    static char name[] = "resources_tests";
    static char* argv[] = { name, nullptr };
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

/// A file of the source tree, by its path relative to the repository root.
inline QString source_path(const QString& relative)
{
    return QString::fromStdString(source_dir()) + QLatin1Char('/') + relative;
}

inline QByteArray read_bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
