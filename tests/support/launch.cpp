/*
 * Turns a Launch into a running child, and a wait status into one number. LaunchProcess gets the
 * path and argv from ExecCommandOf, builds the environment, then forks; the child sets its
 * descriptors, runs inChild, changes directory and calls execve, in that order. The caller has to
 * reap the returned pid, for which WaitForExit is one way.
 */
#include "tests/support/launch.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace quav::test {
namespace {

// The test's own environment with `overrides` set over it.
std::vector<std::string> InheritedEnvironment(
    const std::vector<std::pair<std::string, std::string>>& overrides) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    bool replaced = false;
    for (const auto& [name, value] : overrides) {
      // The '=' test makes this a match of whole names: an override of LANG leaves LANGUAGE=en
      // alone, as the character after its first four is U. The size test comes first so that the
      // index stays inside the text.
      replaced = replaced || (text.size() > name.size() && text.substr(0, name.size()) == name &&
                              text[name.size()] == '=');
    }
    if (!replaced) entries.emplace_back(text);
  }
  for (const auto& [name, value] : overrides) entries.push_back(name + "=" + value);
  return entries;
}

// The words of a setting, split at spaces; none when it is unset or empty.
std::vector<std::string> SettingWords(const char* name) {
  std::vector<std::string> words;
  const char* value = std::getenv(name);
  std::istringstream text(value == nullptr ? "" : value);
  for (std::string word; text >> word;) words.push_back(word);
  return words;
}

}  // namespace

ExecCommand ExecCommandOf(const Launch& launch) {
  ExecCommand command;
  const char* replacement = std::getenv("QUAV_QUAVSONGS");
  if (launch.program == QUAVSONGS_BINARY && replacement != nullptr && *replacement != '\0') {
    // Another build's quavsongs, through its wrapper: argv[0] is the path of
    // the program the wrapper starts, as a shell would give it.
    command.argv = SettingWords("QUAV_QUAVSONGS_WRAPPER");
    command.argv.emplace_back(replacement);
    // With wrapper words, the first of them is run and the replacement is only an argument; with
    // none, the replacement is itself the first word and is run directly.
    command.path = command.argv.front();
  } else {
    command.path = launch.program;
    command.argv.push_back(launch.name.empty() ? launch.program : launch.name);
  }
  command.argv.insert(command.argv.end(), launch.args.begin(), launch.args.end());
  return command;
}

pid_t LaunchProcess(const Launch& launch) {
  ExecCommand command = ExecCommandOf(launch);
  std::vector<std::string>& words = command.argv;
  std::vector<char*> argv;
  // These pointers lead into the strings of command, so no word may be added or changed between
  // here and execve.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment =
      launch.environment ? *launch.environment : InheritedEnvironment(launch.setEnv);
  if (launch.environment) {
    for (const auto& [name, value] : launch.setEnv) environment.push_back(name + "=" + value);
  }
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const std::string directory = launch.directory.string();

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error(std::string("fork failed: ") + std::strerror(errno));
  if (pid == 0) {
    const int wanted[3] = {launch.input, launch.output, launch.errors};
    for (int fd = 0; fd < 3; ++fd) {
      if (wanted[fd] >= 0 && wanted[fd] != fd && ::dup2(wanted[fd], fd) < 0) ::_exit(125);
    }
    if (launch.inChild) {
      if (const int status = launch.inChild(); status != 0) ::_exit(status);
    }
    // A relative program path is looked up from the new directory, because execve comes after this
    // step.
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) ::_exit(126);
    ::signal(SIGPIPE, SIG_DFL);
    ::execve(command.path.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  return pid;
}

int ExitCodeOf(int status) {
  // A child killed by SIGKILL, signal 9, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int WaitForExit(pid_t pid) {
  int status = 0;
  for (;;) {
    if (::waitpid(pid, &status, 0) == pid) return ExitCodeOf(status);
    if (errno != EINTR) return -1;
  }
}

}  // namespace quav::test
