#pragma once

/// The installer's program entry: forms, configuration, interface, command line, then the
/// interactive or the quiet install. Returns the process's exit code; a run that never showed the
/// window ends the process itself once its output is flushed.
int installer_main(int argc, char** argv);
