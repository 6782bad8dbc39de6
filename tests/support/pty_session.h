#pragma once
// Drives the real program in a pseudo-terminal (forkpty), the way a user at a
// terminal does: keys in, exact screen bytes out.

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quav::test {

// Every member has an initializer, so a test names only the ones it sets.
struct PtyOptions {
  std::string locale = "C.UTF-8";            // LANG and LC_ALL for the child
  std::map<std::string, std::string> env{};  // extra variables (PATH for a stand-in lp ...)
  bool stdinFromPty = true;                  // false: stdin is /dev/null
  std::string stdinPath{};                   // set: stdin reads this file (output stays the pty)
  std::string program{};                     // set: run this binary, not the one this tree built
};

class PtySession {
 public:
  // Starts the program built by this tree (QUAVEDIT_BINARY, or options.program) with
  // `args` in `dir`.
  PtySession(const std::filesystem::path& dir, std::vector<std::string> args,
             PtyOptions options = {});
  ~PtySession();  // kills the child if it still runs
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  void Send(std::string_view bytes);
  // Reads until `text` has appeared in the output after `from` bytes (default:
  // anywhere) or the timeout passes. True when it appeared.
  bool WaitFor(std::string_view text, std::chrono::milliseconds timeout = std::chrono::seconds(5),
               std::size_t from = 0);
  // Reads until the output has been quiet for `quiet`.
  void Settle(std::chrono::milliseconds quiet = std::chrono::milliseconds(150));
  // Everything the program wrote so far, raw (CR LF line ends, escape codes).
  const std::string& Output() const { return output_; }
  // Waits for the program to end; its exit status, or 128 + signal, or -1 on timeout.
  int WaitExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  pid_t Pid() const { return pid_; }
  int MasterFd() const { return master_; }
  // The terminal's settings before the program started, and as they are now.
  const struct termios& InitialSettings() const { return initialSettings_; }
  struct termios CurrentSettings() const;

 private:
  bool Pump(std::chrono::milliseconds timeout);  // one read; false on timeout/EOF
  pid_t pid_ = -1;
  int master_ = -1;
  int slave_ = -1;
  struct termios initialSettings_ = {};
  int status_ = -1;
  bool exited_ = false;
  std::string output_;
};

bool SameSettings(const struct termios& a, const struct termios& b);

// The escape codes for clear screen and home that the program writes on a terminal.
inline constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";

// The main menu as the terminal receives it, cleared screen first.
inline const std::string kMenu = std::string(kClearScreen) +
                                 "Quavrel Song Data File Utility.\r\n"
                                 "\r\n"
                                 "\r\n"
                                 "1. Add a song to Data File.\r\n"
                                 "2. Print a Songlist.\r\n"
                                 "3. Delete a song from Data File.\r\n"
                                 "4. Exit Program.\r\n";

}  // namespace quav::test
