#include "web/request_target.h"

#include "platform/text/ascii_text.h"

namespace quav {
namespace {

std::string Decoded(std::string_view text, bool plusIsBlank, bool& malformed) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+' && plusIsBlank) {
      out.push_back(' ');
    } else if (c == '%') {
      const int high = i + 1 < text.size() ? HexDigitValue(text[i + 1]) : -1;
      const int low = i + 2 < text.size() ? HexDigitValue(text[i + 2]) : -1;
      if (high < 0 || low < 0) {
        malformed = true;
        return out;
      }
      out.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> RequestTarget::Param(std::string_view name) const {
  for (const auto& [key, value] : query) {
    if (key == name) return value;
  }
  return std::nullopt;
}

RequestTarget ParseTarget(std::string_view target) {
  RequestTarget parsed;
  const std::size_t mark = target.find('?');
  parsed.path = Decoded(target.substr(0, mark), false, parsed.malformed);
  if (mark == std::string_view::npos) return parsed;
  std::string_view rest = target.substr(mark + 1);
  while (!rest.empty()) {
    const std::size_t amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    if (pair.empty()) continue;
    const std::size_t equals = pair.find('=');
    std::string key = Decoded(pair.substr(0, equals), true, parsed.malformed);
    std::string value = equals == std::string_view::npos
                            ? std::string()
                            : Decoded(pair.substr(equals + 1), true, parsed.malformed);
    parsed.query.emplace_back(std::move(key), std::move(value));
  }
  return parsed;
}

}  // namespace quav
