#include "platform/terminal/windows/console_keys.h"

#include <algorithm>

#include "platform/text/windows/wide_text.h"

namespace quav {
namespace {

// What a terminal sends for a key without a character; empty for one the
// program has no use for.
const char* SequenceOf(WORD key) {
  switch (key) {
    case VK_UP: return "\x1b[A";
    case VK_DOWN: return "\x1b[B";
    case VK_RIGHT: return "\x1b[C";
    case VK_LEFT: return "\x1b[D";
    case VK_HOME: return "\x1b[H";
    case VK_END: return "\x1b[F";
    case VK_INSERT: return "\x1b[2~";
    case VK_DELETE: return "\x1b[3~";
    case VK_PRIOR: return "\x1b[5~";
    case VK_NEXT: return "\x1b[6~";
    case VK_F1: return "\x1bOP";
    case VK_F2: return "\x1bOQ";
    case VK_F3: return "\x1bOR";
    case VK_F4: return "\x1bOS";
    case VK_F5: return "\x1b[15~";
    case VK_F6: return "\x1b[17~";
    case VK_F7: return "\x1b[18~";
    case VK_F8: return "\x1b[19~";
    case VK_F9: return "\x1b[20~";
    case VK_F10: return "\x1b[21~";
    case VK_F11: return "\x1b[23~";
    case VK_F12: return "\x1b[24~";
    default: return "";
  }
}

}  // namespace

void ConsoleKeyBytes::Append(const KEY_EVENT_RECORD& key, std::string& out) {
  if (!key.bKeyDown) return;
  // AltGr arrives as Ctrl and Alt together: it types a character, not Alt.
  const DWORD state = key.dwControlKeyState;
  const bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0 &&
                   (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) == 0;
  const wchar_t ch = key.uChar.UnicodeChar;
  for (WORD i = 0; i < std::max<WORD>(key.wRepeatCount, 1); ++i) {
    if (ch == 0) {
      out += SequenceOf(key.wVirtualKeyCode);
      continue;
    }
    if (ch >= 0xD800 && ch < 0xDC00) {
      highSurrogate_ = ch;
      continue;
    }
    std::wstring wide;
    if (ch >= 0xDC00 && ch < 0xE000 && highSurrogate_ != 0) wide.push_back(highSurrogate_);
    highSurrogate_ = 0;
    wide.push_back(ch);
    // Enter arrives as CR, as from a terminal in key mode.
    if (alt) out.push_back('\x1b');
    out += Utf8FromWide(wide);
  }
}

}  // namespace quav
