#include "platform/text/message_text.h"

#include "platform/text/ascii_text.h"
#include "platform/text/utf8.h"

namespace quav {
namespace {

constexpr std::string_view kEllipsis = "...";

void AppendEscaped(std::string& out, unsigned char byte) {
  out += "\\x";
  AppendHexByte(out, byte);
}

// Bytes of the UTF-8 sequence that starts with `lead`, or 1 for a byte that
// starts none (a stray continuation byte, an invalid lead).
std::size_t SequenceLength(unsigned char lead) {
  return static_cast<std::size_t>(Utf8LeadOf(lead).needed) + 1;
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// `text` made safe; past `limit` bytes of the result, "..." and no more.
std::string Escaped(std::string_view text, std::size_t limit) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::string piece;
    std::size_t used = 1;
    if (byte < 0x20 || byte == 0x7F) {
      AppendEscaped(piece, byte);
    } else if (byte == '\\') {
      piece = "\\\\";
    } else if (byte < 0x80) {
      piece.push_back(static_cast<char>(byte));
    } else {
      std::size_t length = SequenceLength(byte);
      bool whole = length > 1 && i + length <= text.size();
      for (std::size_t k = 1; whole && k < length; ++k) {
        whole = IsContinuation(static_cast<unsigned char>(text[i + k]));
      }
      if (!whole) {
        // A byte that is no UTF-8: C1 bytes are escaped, the rest pass.
        if (byte <= 0x9F) {
          AppendEscaped(piece, byte);
        } else {
          piece.push_back(static_cast<char>(byte));
        }
      } else if (byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
        // U+0080-U+009F: the C1 controls, as a terminal reads them in UTF-8.
        AppendEscaped(piece, byte);
        AppendEscaped(piece, static_cast<unsigned char>(text[i + 1]));
        used = 2;
      } else {
        piece = text.substr(i, length);
        used = length;
      }
    }
    if (out.size() + piece.size() > limit) {
      out += kEllipsis;
      return out;
    }
    out += piece;
    i += used;
  }
  return out;
}

}  // namespace

std::string EscapedForMessage(std::string_view text) { return Escaped(text, std::string::npos); }

std::string QuotedForMessage(std::string_view text) { return Escaped(text, kQuotedTextLimit); }

std::string InQuotes(std::string_view text) {
  std::string quoted(1, '"');
  quoted += QuotedForMessage(text);
  quoted.push_back('"');
  return quoted;
}

std::string Counted(long long count, std::string_view one, std::string_view many) {
  std::string text = std::to_string(count);
  text.push_back(' ');
  text.append(count == 1 ? one : many);
  return text;
}

}  // namespace quav
