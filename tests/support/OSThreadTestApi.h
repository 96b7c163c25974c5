#pragma once

#include "installer/OSThread.h"

#include <utility>

/// What tests do to the install worker that the installer never does.
class OSThreadTestApi
{
public:
    /// Runs the worker's command lines through `shell` from its next run on: tests record them, or carry out only
    /// the removal, rather than end the processes of the machine that are named like the client.
    static void set_shell(OSThread& worker, InstallJob::Shell shell) { worker.set_shell(std::move(shell)); }
};
