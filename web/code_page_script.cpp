#include "web/code_page_script.h"

#include "interchange/json_writer.h"
#include "platform/text/code_page.h"
#include "platform/text/utf8.h"
#include "songfile/scramble.h"

namespace quav {

namespace {

// A code's character as the API writes it: ASCII as itself, 0 as U+2400, the
// control codes as their glyphs.
char32_t ShownCharacter(unsigned char code) {
  if (code == 0) return kNullSymbol;
  if (code < 0x20 || code >= 0x7F) return Cp437ToUnicode(code);
  return code;
}

}  // namespace

std::string CodePageScript() {
  // ASCII is its own code; the rest as exports write them (0 as U+2400).
  std::string characters;
  AppendUtf8(characters, kNullSymbol);
  for (int code = 0x80; code <= 0xFF; ++code)
    AppendUtf8(characters, Cp437ToUnicode(static_cast<unsigned char>(code)));
  for (int code = 0x01; code < 0x20; ++code)
    AppendUtf8(characters, Cp437ToUnicode(static_cast<unsigned char>(code)));
  AppendUtf8(characters, Cp437ToUnicode(0x7F));
  std::string script = "// Made by the server from its code page table.\nexport const storable = ";
  AppendJsonString(script, characters);
  script += ";\n";
  // quavedit lists titles in the order of their stored (scrambled) bytes;
  // this is every character in that order, so the page sorts as it does.
  std::string order;
  for (int stored = 0; stored <= 0xFF; ++stored) {
    const auto code = static_cast<unsigned char>(stored - ScrambleOffset);
    AppendUtf8(order, ShownCharacter(code));
  }
  script += "export const titleOrder = ";
  AppendJsonString(script, order);
  script += ";\n";
  return script;
}

}  // namespace quav
