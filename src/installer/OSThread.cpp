// OSThread: to be written.
