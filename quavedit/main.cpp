// quavedit: maintains SONGS.DAT, the song file of the quiz game.
// Usage: quavedit CFGNAME

#include <cstdio>
#include <exception>
#include <string>

#include "platform/errors/run_time_error.h"
#include "platform/files/file_system.h"
#include "platform/terminal/terminal_console.h"
#include "quavedit/main_menu.h"
#include "quavedit/program_exit.h"

int main(int argc, char** argv) {
  int status = 0;
  std::string message;
  {
    quav::TerminalConsole console;
    try {
      status = quav::RunMainLoop(console, quav::SystemFiles(), argc, argv);
      console.Flush();
    } catch (const quav::RunTimeError& error) {
      status = error.code;
      message = "Runtime error " + std::to_string(error.code) + " at " + error.location + ".";
    } catch (const quav::ProgramExit& exit) {
      status = exit.status;
      message = exit.message;
    } catch (const std::exception& error) {
      // Not a file failure: nothing the run-time error codes name.
      status = 1;
      message = std::string("quavedit: ") + error.what();
    }
  }  // the screen is written out and the terminal restored here, before the last line
  if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
  return status;
}
