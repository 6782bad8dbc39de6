#include "interchange/json_writer.h"

#include "platform/text/ascii_text.h"
#include "platform/text/utf8.h"

namespace quav {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the whole UTF-8 character at text[at], 0 when none begins
// there.
std::size_t CharacterAt(std::string_view text, std::size_t at) {
  const Utf8Lead lead = Utf8LeadOf(static_cast<unsigned char>(text[at]));
  if (lead.needed == 0) return 0;
  const auto length = static_cast<std::size_t>(lead.needed) + 1;
  if (at + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto byte = static_cast<unsigned char>(text[at + k]);
    const unsigned char low = k == 1 ? lead.low : 0x80;
    const unsigned char high = k == 1 ? lead.high : 0xBF;
    if (byte < low || byte > high) return 0;
  }
  return length;
}

}  // namespace

void AppendJsonEscaped(std::string& out, std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      // JSON is UTF-8: a byte that begins no whole character (text quoted
      // from a file in another encoding) is written as U+FFFD.
      const std::size_t length = CharacterAt(utf8, i);
      if (length == 0) {
        out += kReplacement;
      } else {
        out.append(utf8.substr(i, length));
        i += length - 1;
      }
      continue;
    }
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
