#pragma once

/// The installer's program entry: forms, configuration, interface, command line, then the
/// interactive or the quiet install. Returns the process's exit code.
int installer_main(int argc, char** argv);
