/*
 * Feed changes the line and reports what happened; ReadEditedLine turns each report into echo and
 * returns the text at kEnded.
 */
#include "platform/terminal/line_editor.h"

#include "platform/terminal/console.h"

namespace quav {

LineEdit LineEditor::Feed(int key) {
  // Tested before all else, because a scan code can equal a plain key: cursor up sends 0, then 72,
  // which is also 'H'.
  if (skipScanCode_) {
    skipScanCode_ = false;
    return {};
  }
  if (key == kKeyExtended) {
    skipScanCode_ = true;
    return {};
  }
  if (key == kKeyEnter || key == '\n') return {LineEdit::kEnded, 0};
  if (key == kKeyBackspace) {
    // An erase echo here would wipe what stands before the line.
    if (text_.empty()) return {};
    text_.pop_back();
    return {LineEdit::kErased, 0};
  }
  if (key < 32 || key == 127 || key > 255) return {};
  // Comes after Enter and Backspace, so a full line can still be ended or shortened.
  if (text_.size() >= maxChars_) return {LineEdit::kRefused, 0};
  auto character = static_cast<char>(key);
  text_.push_back(character);
  return {LineEdit::kAdded, character};
}

std::string ReadEditedLine(Console& console, std::size_t maxChars, bool echo) {
  LineEditor editor(maxChars);
  for (;;) {
    LineEdit edit = editor.Feed(console.ReadKey());
    if (echo) {
      switch (edit.kind) {
        case LineEdit::kIgnored: break;
        case LineEdit::kAdded: console.WriteStored(std::string_view(&edit.character, 1)); break;
        case LineEdit::kErased: console.Write(kEraseEcho); break;
        case LineEdit::kRefused: console.Write(kBellEcho); break;
        case LineEdit::kEnded: console.Write(kEnterEcho); break;
      }
    }
    if (edit.kind == LineEdit::kEnded) return editor.Text();
  }
}

}  // namespace quav
