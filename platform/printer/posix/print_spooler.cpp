#include "platform/printer/print_spooler.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errors/run_time_error.h"
#include "platform/printer/buffered_printer.h"
#include "platform/text/code_page.h"

extern char** environ;

namespace quav {
namespace {

// The system spooler: `lp` reading the list from a pipe, in the console's
// character set.
class SpoolerPrinter final : public BufferedPrinter {
 public:
  SpoolerPrinter(FileSystem& files, int fd, pid_t child, std::string location)
      : BufferedPrinter(files, fd, std::move(location)), child_(child), utf8_(LocaleIsUtf8()) {}
  // Reached without Close only when the listing failed part-way: the
  // spooler is stopped before it sees the end of its input, so a truncated
  // list is not printed as if it were whole.
  ~SpoolerPrinter() override {
    if (child_ > 0) kill(child_, SIGTERM);
    CloseDescriptor();
    Reap();
  }

  void WriteStored(std::string_view cp437) override { Append(StoredTextForTerminal(cp437, utf8_)); }
  void Close() override {
    Flush();
    const bool closed = CloseDescriptor();
    const bool succeeded = Reap();
    if (!closed || !succeeded) RaiseRunTimeError(kDeviceWriteFault, location_);
  }

 private:
  // A spooler that quits early must not kill us with SIGPIPE: the write
  // then reports EPIPE, which is the device write fault.
  bool WritePending() override {
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previous);
    const bool written = BufferedPrinter::WritePending();
    sigaction(SIGPIPE, &previous, nullptr);
    return written;
  }

  [[noreturn]] void Fail() override {
    CloseDescriptor();
    Reap();
    RaiseRunTimeError(kDeviceWriteFault, location_);
  }

  // Waits for the spooler; true when it ended with status 0.
  bool Reap() {
    if (child_ <= 0) return true;
    int status = 0;
    pid_t done = 0;
    do {
      done = waitpid(child_, &status, 0);
    } while (done < 0 && errno == EINTR);
    child_ = 0;
    return done > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  pid_t child_;
  bool utf8_;
};

}  // namespace

std::unique_ptr<Printer> StartSpooler(FileSystem& files, const std::string& location) {
  int ends[2];
  if (pipe(ends) < 0) RaiseRunTimeError(kDeviceWriteFault, location);
  fcntl(ends[0], F_SETFD, FD_CLOEXEC);
  fcntl(ends[1], F_SETFD, FD_CLOEXEC);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  // Its "request id is ..." would land in the middle of our screen line; its
  // error messages still reach standard error.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // The spooler starts with SIGPIPE at its default whatever we inherited.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  char name[] = "lp";
  char* arguments[] = {name, nullptr};
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, name, &actions, &attributes, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(ends[0]);
  if (spawned != 0) {
    close(ends[1]);
    RaiseRunTimeError(kDeviceWriteFault, location);
  }
  return std::make_unique<SpoolerPrinter>(files, ends[1], child, location);
}

}  // namespace quav
