/*
 * Plays a fixed key string into console code and records the output; keys are all decoded up
 * front, and reads then take them from the decoder.
 */
#include "tests/support/scripted_console.h"

#include "platform/errors/run_time_error.h"
#include "platform/terminal/line_editor.h"
#include "platform/terminal/terminal_codes.h"

namespace quav {

ScriptedConsole::ScriptedConsole(std::string_view keys, bool echo, bool utf8)
    : decoder_(utf8), echo_(echo) {
  for (char byte : keys) decoder_.Feed(static_cast<unsigned char>(byte));
  // Must follow the last Feed, as it tells the decoder that no more bytes will come.
  decoder_.InputEnded();
}

void ScriptedConsole::ClearScreen() { output_ += kClearScreenCode; }

void ScriptedConsole::Write(std::string_view text) { output_ += text; }

void ScriptedConsole::WriteStored(std::string_view cp437) { output_ += cp437; }

int ScriptedConsole::ReadKey() {
  if (!decoder_.HasKey()) throw EndOfInput{};
  return decoder_.NextKey();
}

std::string ScriptedConsole::ReadLine(std::size_t maxChars) {
  // Passes this console itself, so the editor works on the same scripted keys.
  return ReadEditedLine(*this, maxChars, echo_);
}

void ScriptedConsole::Pause(int milliseconds) { totalPauseMs_ += milliseconds; }

}  // namespace quav
