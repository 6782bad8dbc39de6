#include "web/code_page_script.h"

#include "interchange/json_writer.h"
#include "platform/text/code_page.h"
#include "platform/text/utf8.h"

namespace quav {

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
  return script;
}

}  // namespace quav
