#include "platform/terminal_mode.h"

#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace quav {
namespace {

// Ctrl-C and Ctrl-\ from the keyboard, kill, a closed terminal, a closed
// output pipe: each ends the program with the terminal in key mode.
constexpr int kRestoringSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE};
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
  for (int i = 0; i < kSignalCount; ++i) sigaction(kRestoringSignals[i], &previousActions[i], nullptr);
  sigaction(SIGTSTP, &previousStopAction, nullptr);
  handlersInstalled = 0;
}

// Puts the terminal back, then lets the signal do what it would have done.
void OnTerminatingSignal(int signal) {
  RestoreTerminal();
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(signal, &byDefault, nullptr);
  raise(signal);  // delivered as soon as the handler returns
}

// Ctrl-Z: give the shell its terminal back while stopped, and take key mode
// up again when continued (fg).
void OnStopSignal(int) {
  const bool wasActive = keyModeActive;
  if (wasActive) tcsetattr(terminalFd, TCSANOW, &savedSettings);
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(SIGTSTP, &byDefault, nullptr);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);  // stops here until continued
  struct sigaction ours {};
  ours.sa_handler = OnStopSignal;
  sigemptyset(&ours.sa_mask);
  ours.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &ours, nullptr);
  if (wasActive && keyModeActive) tcsetattr(terminalFd, TCSANOW, &keySettings);
}

void InstallHandlers() {
  sigaction(SIGTSTP, nullptr, &previousStopAction);
  if (previousStopAction.sa_handler != SIG_IGN) {
    struct sigaction ours {};
    ours.sa_handler = OnStopSignal;
    sigemptyset(&ours.sa_mask);
    ours.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &ours, nullptr);
  }
  for (int i = 0; i < kSignalCount; ++i) {
    struct sigaction current {};
    sigaction(kRestoringSignals[i], nullptr, &current);
    previousActions[i] = current;
  }
  handlersInstalled = 1;
  for (int i = 0; i < kSignalCount; ++i) {
    // A signal the caller chose to ignore (nohup) stays ignored.
    if (previousActions[i].sa_handler == SIG_IGN) continue;
    struct sigaction ours {};
    ours.sa_handler = OnTerminatingSignal;
    sigemptyset(&ours.sa_mask);
    for (int other : kRestoringSignals) sigaddset(&ours.sa_mask, other);
    ours.sa_flags = SA_RESTART;
    sigaction(kRestoringSignals[i], &ours, nullptr);
  }
}

}  // namespace

bool EnterKeyMode(int fd) {
  if (keyModeActive || !isatty(fd) || tcgetattr(fd, &savedSettings) != 0) return false;
  terminalFd = fd;
  static bool atExitRegistered = false;
  if (!atExitRegistered) atExitRegistered = std::atexit(RestoreTerminal) == 0;
  InstallHandlers();

  struct termios& keys = keySettings;
  keys = savedSettings;
  keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  keys.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;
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
