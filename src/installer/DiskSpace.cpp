// DiskSpace: to be written.
