#pragma once
// Key-at-a-time mode for the terminal on standard input, and the one function
// that puts the terminal's own settings back on every way out.

namespace quav {

// On a terminal: saves its exact settings, then switches off line editing,
// echo and input translation (signals and output processing stay on), so
// each key arrives as typed. Arranges for RestoreTerminal to run at exit and
// on SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE and SIGABRT; Ctrl-Z (SIGTSTP) restores
// them while the program is stopped and key mode returns on continuing. False, and nothing changed,
// when `fd` is not a terminal.
bool EnterKeyMode(int fd);

// Restores the saved settings and the previous signal handlers. Safe to call
// any number of times, and from a signal handler.
void RestoreTerminal();

}  // namespace quav
