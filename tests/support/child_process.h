#pragma once
// Runs the real program with its standard input on a pipe and its standard
// output and error on another, for tests that start many instances, kill them
// or limit them, where a pseudo-terminal is not the point.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::test {

struct ChildOptions {
  // RLIMIT_FSIZE for the child, with SIGXFSZ ignored so an oversized write
  // fails with EFBIG as a full disk would fail it.
  std::optional<long long> fileSizeLimit;
};

class ChildProcess {
 public:
  // Starts the program built by this tree (QUAVEDIT_BINARY) with `args` in `dir`.
  ChildProcess(const std::filesystem::path& dir, std::vector<std::string> args,
               ChildOptions options = {});
  ~ChildProcess();  // kills the child if it still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  void Send(std::string_view bytes);
  void CloseInput();  // the end of input
  void Kill(int signal);
  // Reads output until `text` has appeared or the timeout passes.
  bool WaitFor(std::string_view text, std::chrono::milliseconds timeout);
  // Waits for the end; the exit status, 128 + signal, or -1 on timeout.
  int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // Standard output and error as written, in one stream.
  const std::string& Output() const { return output_; }
  pid_t Pid() const { return pid_; }

 private:
  bool Pump(std::chrono::milliseconds timeout);  // one read; false on timeout or end
  pid_t pid_ = -1;
  int input_ = -1;
  int output_fd_ = -1;
  int status_ = -1;
  bool exited_ = false;
  std::string output_;
};

}  // namespace quav::test
