// quavedit: maintains SONGS.DAT, the song file of the quiz game.
// Usage: quavedit CFGNAME

#include <cstdio>

#include "platform/file_system.h"
#include "platform/run_time_error.h"
#include "platform/terminal_console.h"
#include "shell/main_menu.h"
#include "shell/program_exit.h"

int main(int argc, char** argv) {
  int status = 0;
  const char* message = nullptr;
  std::string text;
  {
    quav::TerminalConsole console;
    try {
      status = quav::RunMainLoop(console, quav::SystemFiles(), argc, argv);
    } catch (const quav::RunTimeError& error) {
      status = error.code;
      text = "Runtime error " + std::to_string(error.code) + " at " + error.location + ".";
      message = text.c_str();
    } catch (const quav::ProgramExit& exit) {
      status = exit.status;
      if (!exit.message.empty()) {
        text = exit.message;
        message = text.c_str();
      }
    }
    console.Flush();
  }  // the terminal's settings are restored here, before the last line
  if (message != nullptr) std::fprintf(stderr, "%s\n", message);
  return status;
}
