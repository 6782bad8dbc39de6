#include "platform/terminal/terminal_mode.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace quav {
namespace {

// Ctrl-C and Ctrl-\ from the keyboard, kill, a closed terminal, a closed
// output pipe, an abort: each ends the program with the terminal in key mode.
constexpr int kRestoringSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGABRT};
constexpr int kSignalCount = sizeof kRestoringSignals / sizeof kRestoringSignals[0];

// Only what a signal handler may touch: plain data, written before the
// handlers are installed.
struct termios savedSettings;
struct termios keySettings;
int terminalFd = -1;
volatile std::sig_atomic_t keyModeActive = 0;
struct sigaction previousActions[kSignalCount];
struct sigaction previousStopAction;
volatile std::sig_atomic_t handlersInstalled = 0;

void RestoreHandlers() {
  if (!handlersInstalled) return;
  for (int i = 0; i < kSignalCount; ++i)
    sigaction(kRestoringSignals[i], &previousActions[i], nullptr);
  sigaction(SIGTSTP, &previousStopAction, nullptr);
  handlersInstalled = 0;
}

// Sets `handler` for `signal`, blocking `alsoBlocked` while it runs.
void SetAction(int signal, void (*handler)(int), const sigset_t* alsoBlocked = nullptr) {
  struct sigaction action {};
  action.sa_handler = handler;
  if (alsoBlocked != nullptr) action.sa_mask = *alsoBlocked;
  else sigemptyset(&action.sa_mask);
  action.sa_flags = handler == SIG_DFL ? 0 : SA_RESTART;
  sigaction(signal, &action, nullptr);
}

// Puts the terminal back, then lets the signal do what it would have done.
void OnTerminatingSignal(int signal) {
  const int savedErrno = errno;
  RestoreTerminal();
  SetAction(signal, SIG_DFL);
  raise(signal);  // delivered as soon as the handler returns
  errno = savedErrno;
}

// Ctrl-Z: give the shell its terminal back while stopped, and take key mode
// up again when continued (fg).
void OnStopSignal(int) {
  const int savedErrno = errno;
  const bool wasActive = keyModeActive;
  if (wasActive) tcsetattr(terminalFd, TCSANOW, &savedSettings);
  SetAction(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);  // stops here until continued
  SetAction(SIGTSTP, OnStopSignal);
  if (wasActive && keyModeActive) tcsetattr(terminalFd, TCSANOW, &keySettings);
  errno = savedErrno;
}

void InstallHandlers() {
  sigaction(SIGTSTP, nullptr, &previousStopAction);
  if (previousStopAction.sa_handler != SIG_IGN) SetAction(SIGTSTP, OnStopSignal);
  for (int i = 0; i < kSignalCount; ++i) {
    struct sigaction current {};
    sigaction(kRestoringSignals[i], nullptr, &current);
    previousActions[i] = current;
  }
  handlersInstalled = 1;
  sigset_t restoring;
  sigemptyset(&restoring);
  for (int other : kRestoringSignals) sigaddset(&restoring, other);
  for (int i = 0; i < kSignalCount; ++i) {
    // A signal the caller chose to ignore (nohup) stays ignored.
    if (previousActions[i].sa_handler == SIG_IGN) continue;
    SetAction(kRestoringSignals[i], OnTerminatingSignal, &restoring);
  }
}

}  // namespace

bool EnterKeyMode(int fd) {
  if (keyModeActive || !isatty(fd) || tcgetattr(fd, &savedSettings) != 0) return false;
  terminalFd = fd;
  static bool atExitRegistered = false;
  if (!atExitRegistered) atExitRegistered = std::atexit(RestoreTerminal) == 0;

  // Filled before the handlers that read it are installed.
  struct termios& keys = keySettings;
  keys = savedSettings;
  keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  keys.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;
  InstallHandlers();
  keyModeActive = 1;
  if (tcsetattr(fd, TCSANOW, &keys) != 0) {
    keyModeActive = 0;
    RestoreHandlers();
    return false;
  }
  return true;
}

void RestoreTerminal() {
  if (keyModeActive) {
    // Cleared only afterwards, so a signal arriving mid-way restores too.
    tcsetattr(terminalFd, TCSANOW, &savedSettings);
    keyModeActive = 0;
  }
  RestoreHandlers();
}

}  // namespace quav
