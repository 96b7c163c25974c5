#pragma once

#include "platform/HostPath.h"

#include <QString>

#include <string>

/// A Windows-form path in the form Qt's file classes take on this host.
inline QString host_file(const std::string& windows_form)
{
    return QString::fromStdString(platform::host_path(windows_form));
}

inline QString host_file(const QString& windows_form)
{
    return host_file(windows_form.toStdString());
}
