#pragma once

/// The installer's program entry: forms, configuration, interface, command line, then the
/// interactive or the quiet install. Returns the process's exit code.
int installer_main(int argc, char** argv);

/// Ends a quiet install with exit code 0; runs after the page controller has finished the install.
void quiet_exit_slot();
