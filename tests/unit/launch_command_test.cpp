/*
 * Checks how a Launch becomes the path and arguments to execute, and how QUAV_QUAVSONGS and
 * QUAV_QUAVSONGS_WRAPPER change them. The table test sets both variables through QuavsongsSetting,
 * calls ExecCommandOf and compares the words without starting a process. The last test starts a
 * real process through a wrapper and reads its output from a pipe. The variables belong to the
 * whole process, so each test keeps its QuavsongsSetting alive until it has finished with the
 * launch.
 */
#include "tests/support/launch.h"

#include <stdlib.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/cloexec_pipe.h"

namespace quav::test {
namespace {

// Sets the run's choice of quavsongs for one test and puts back what was there.
class QuavsongsSetting {
 public:
  // Both old values are saved before either is changed. A null argument unsets its variable.
  QuavsongsSetting(const char* program, const char* wrapper) {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      // Copied into a string because the pointer from getenv may not survive a later setenv. Unset
      // and empty are kept apart, so that each is put back as it was.
      saved_.push_back(value == nullptr ? std::nullopt : std::optional<std::string>(value));
    }
    Set("QUAV_QUAVSONGS", program);
    Set("QUAV_QUAVSONGS_WRAPPER", wrapper);
  }
  // Runs on an early return from a failed ASSERT too, so a failing test doesn't leave its settings
  // to the next one.
  ~QuavsongsSetting() {
    for (std::size_t i = 0; i < saved_.size(); ++i) {
      Set(kNames[i], saved_[i] ? saved_[i]->c_str() : nullptr);
    }
  }
  // A copy would restore the variables a second time, at the wrong moment.
  QuavsongsSetting(const QuavsongsSetting&) = delete;
  QuavsongsSetting& operator=(const QuavsongsSetting&) = delete;

 private:
  // saved_ follows this order, and the destructor pairs the two by index.
  static constexpr const char* kNames[] = {"QUAV_QUAVSONGS", "QUAV_QUAVSONGS_WRAPPER"};
  static void Set(const char* name, const char* value) {
    if (value == nullptr) {
      ::unsetenv(name);
    } else {
      ::setenv(name, value, 1);
    }
  }
  std::vector<std::optional<std::string>> saved_;
};

// The expected words are the path followed by argv, so the program normally appears twice. The
// word QUAVSONGS stands for the path of this build's binary.
struct CommandCase {
  const char* name;
  const char* program;      // Launch::program; null: this build's quavsongs
  const char* replacement;  // QUAV_QUAVSONGS, null: unset
  const char* wrapper;      // QUAV_QUAVSONGS_WRAPPER, null: unset
  std::vector<std::string> path_and_argv;
};
// GoogleTest finds this by argument type and prints the case's name in place of its raw bytes.
void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.name; }

class LaunchCommandTest : public ::testing::TestWithParam<CommandCase> {};

// Only quavsongs is replaced, only when the run names a replacement, and the
// wrapper's words come first, each its own argument.
TEST_P(LaunchCommandTest, QuavsongsIsTheOneTheRunNames) {
  const CommandCase& c = GetParam();
  QuavsongsSetting setting(c.replacement, c.wrapper);
  Launch launch;
  launch.program = c.program == nullptr ? QUAVSONGS_BINARY : c.program;
  launch.args = {"check", "--quiet"};
  const ExecCommand command = ExecCommandOf(launch);
  std::vector<std::string> got = command.argv;
  // Puts the path in front of argv so that one comparison covers both.
  got.insert(got.begin(), command.path);
  std::vector<std::string> wanted = c.path_and_argv;
  for (std::string& word : wanted) {
    if (word == "QUAVSONGS") word = QUAVSONGS_BINARY;
  }
  EXPECT_EQ(got, wanted);
}

// A wrapper has no effect unless a replacement is set and not empty. Its text is split at blanks,
// and leading, trailing or doubled ones make no empty words. The first word becomes both path and
// argv[0], and the replacement follows the last one.
INSTANTIATE_TEST_SUITE_P(
    Table, LaunchCommandTest,
    ::testing::Values(CommandCase{"ThisBuildsWhenUnset",
                                  nullptr,
                                  nullptr,
                                  "/usr/bin/wine",
                                  {"QUAVSONGS", "QUAVSONGS", "check", "--quiet"}},
                      CommandCase{"ThisBuildsWhenEmpty",
                                  nullptr,
                                  "",
                                  "/usr/bin/wine",
                                  {"QUAVSONGS", "QUAVSONGS", "check", "--quiet"}},
                      CommandCase{"AnotherBuildWithoutWrapper",
                                  nullptr,
                                  "/opt/q/quavsongs",
                                  nullptr,
                                  {"/opt/q/quavsongs", "/opt/q/quavsongs", "check", "--quiet"}},
                      CommandCase{"AnotherBuildThroughItsWrapper",
                                  nullptr,
                                  "/w/quavsongs.exe",
                                  "  /usr/bin/env  WINEDEBUG=-all /usr/bin/wine ",
                                  {"/usr/bin/env", "/usr/bin/env", "WINEDEBUG=-all",
                                   "/usr/bin/wine", "/w/quavsongs.exe", "check", "--quiet"}},
                      CommandCase{"OtherProgramsUntouched",
                                  "/bin/sh",
                                  "/w/quavsongs.exe",
                                  "/usr/bin/wine",
                                  {"/bin/sh", "/bin/sh", "check", "--quiet"}}),
    [](const auto& instance) { return std::string(instance.param.name); });

// The wrapper's settings reach the program over an environment the test
// keeps bare.
TEST(LaunchWrapperTest, TheWrappersSettingsReachTheProgram) {
  // The command amounts to env QUAV_WRAPPED=yes printenv QUAV_WRAPPED. The launch's own
  // environment lacks that variable, so the yes can only come from the wrapper.
  QuavsongsSetting setting("/usr/bin/printenv", "/usr/bin/env QUAV_WRAPPED=yes");
  int out[2];
  ASSERT_TRUE(OpenCloexecPipe(out));
  Launch launch;
  launch.program = QUAVSONGS_BINARY;
  launch.args = {"QUAV_WRAPPED"};
  launch.environment = {"PATH=/usr/bin:/bin"};
  launch.output = out[1];
  const pid_t pid = LaunchProcess(launch);
  ::close(out[1]);
  std::string printed;
  char buffer[64];
  // Reads until end of file, which comes only once every write end is closed; that is why the
  // parent closes its own copy first.
  for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;) {
    printed.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(out[0]);
  EXPECT_EQ(WaitForExit(pid), 0);
  EXPECT_EQ(printed, "yes\n");
}

}  // namespace
}  // namespace quav::test
