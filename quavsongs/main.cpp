// quavsongs: SONGS.DAT in bulk (export, import, check, repair), one song
// at a time (show, find, set, add, move, delete), and the web editor (serve).
// Only wiring: the command line, -C, standard streams, serve handed to the web editor
// (serve_command.h says where it is defined), and the one place a
// failed file operation becomes its line and status 1.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/errors/run_time_error.h"
#include "platform/errors/system_error_text.h"
#include "platform/files/file_system.h"
#include "platform/text/message_text.h"
#include "quavsongs/command_line.h"
#include "quavsongs/descriptor_source.h"
#include "quavsongs/quavsongs_command.h"
#include "quavsongs/run_time_message.h"
#include "quavsongs/serve_command.h"
#include "quavsongs/text_sink.h"

namespace {

constexpr std::size_t kStandardOutputBuffer = 256 * 1024;

void WriteError(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  quav::FileSystem& files = quav::SystemFiles();
  quav::DescriptorSink out(files, STDOUT_FILENO, "standard output", kStandardOutputBuffer);
  quav::DescriptorSink err(files, STDERR_FILENO, "standard error", 0);
  try {
    const auto parsed = quav::ParseQuavsongsCommand(args);
    if (const auto* shown = std::get_if<quav::ShowText>(&parsed)) {
      out.Write(shown->text);
      out.Flush();
      return 0;
    }
    const auto& command = std::get<quav::Command>(parsed);
    for (const std::string& directory : command.directories) {
      if (::chdir(directory.c_str()) != 0) {
        WriteError("quavsongs: cannot change to directory \"" + quav::QuotedForMessage(directory) +
                   "\": " + quav::SystemErrorText(errno));
        return 1;
      }
    }
    if (const auto* serving = std::get_if<quav::ServeOptions>(&command.options)) {
      return quav::ServeSongs(files, *serving, out, err);
    }
    quav::DescriptorSource in(files, STDIN_FILENO, "standard input");
    const int status = quav::RunCommand(files, command, in, out, err);
    out.Flush();
    return status;
  } catch (const quav::UsageError& usage) {
    WriteError("quavsongs: " + usage.what);
    WriteError(quav::TryHelpLine(usage));
    return 2;
  } catch (const quav::RunTimeError& error) {
    try {
      out.Flush();
    } catch (const quav::RunTimeError&) {
      // The first failure is the one to tell.
    }
    WriteError(quav::RunTimeErrorLine(error));
    return 1;
  } catch (const std::exception& error) {
    WriteError(std::string("quavsongs: ") + error.what());
    return 1;
  }
}
