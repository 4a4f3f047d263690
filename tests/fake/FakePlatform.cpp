// In-memory stand-in for the platform.
