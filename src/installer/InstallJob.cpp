// InstallJob: to be written.
