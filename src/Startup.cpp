// The start-up sequence lives here.
