#include "interchange/json_writer.h"

#include "platform/text/ascii_text.h"

namespace quav {

void AppendJsonEscaped(std::string& out, std::string_view utf8) {
  for (char c : utf8) {
    auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          AppendHexByte(out, byte);
        } else {
          out.push_back(c);
        }
    }
  }
}

void AppendJsonString(std::string& out, std::string_view utf8) {
  out.push_back('"');
  AppendJsonEscaped(out, utf8);
  out.push_back('"');
}

}  // namespace quav
