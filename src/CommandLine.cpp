// The command-line parser lives here.
