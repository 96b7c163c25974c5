#pragma once

#include <QString>

/// Ends a quiet install with exit code 0; runs after the page controller has finished the install.
void quiet_exit_slot();

/// Ends an install that could not run to its end with exit code 1, its text on standard error.
void quiet_failure_slot(const QString& error_text);
