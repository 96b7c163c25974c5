#pragma once

#include <QString>

class OSThread;
class QObject;

/// Ends a quiet install with exit code 0; runs after the page controller has finished the install.
void quiet_exit_slot();

/// Ends an install that could not run to its end with exit code 1, its text on standard error.
void quiet_failure_slot(const QString& error_text);

/// Ends the program when the worker's run ends, as a quiet install ends: the two slots above go after
/// the page controller's own handlers, so the finishing steps (or the failure display) come first.
void exit_when_install_ends(OSThread* worker, QObject* context);
