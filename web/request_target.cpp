/*
 * Splits a request target into the pieces the rules and routes use. TargetFormsOf reduces an
 * absolute form to scheme, authority and an origin form, still undecoded; ParseTarget splits an
 * origin form and decodes its parts. Splitting comes before decoding, so an escaped "&" or "="
 * stays inside its key or value.
 */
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
      // "%41" gives 4 * 16 + 1 = 65, "A". An escape cut off by the end of the text yields -1 and
      // counts as malformed.
      const int high = i + 1 < text.size() ? HexDigitValue(text[i + 1]) : -1;
      const int low = i + 2 < text.size() ? HexDigitValue(text[i + 2]) : -1;
      if (high < 0 || low < 0) {
        // The flag is set but never cleared here, so ParseTarget can pass the same one for the
        // path and the whole query.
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

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// The first of repeated names wins. A name with an empty value gives an empty string, a missing
// name gives none.
std::optional<std::string> RequestTarget::Param(std::string_view name) const {
  for (const auto& [key, value] : query) {
    if (key == name) return value;
  }
  return std::nullopt;
}

std::vector<std::string> RequestTarget::Params(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& [key, value] : query) {
    if (key == name) values.push_back(value);
  }
  return values;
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
    // Skips the empty piece in "a=1&&b=2".
    if (pair.empty()) continue;
    // The first "=" splits, so "q=a=b" has the value "a=b"; "q" alone gets an empty value.
    const std::size_t equals = pair.find('=');
    std::string key = Decoded(pair.substr(0, equals), true, parsed.malformed);
    std::string value = equals == std::string_view::npos
                            ? std::string()
                            : Decoded(pair.substr(equals + 1), true, parsed.malformed);
    parsed.query.emplace_back(std::move(key), std::move(value));
  }
  return parsed;
}

TargetForms TargetFormsOf(std::string_view target) {
  TargetForms forms;
  const std::size_t scheme = target.find("://");
  // An origin form begins with "/"; anything else with "://" in its first
  // part is taken as a scheme and an authority.
  if (target.empty() || target.front() == '/' || scheme == std::string_view::npos ||
      target.substr(0, scheme).find_first_of("/?") != std::string_view::npos) {
    forms.originForm = std::string(target);
    return forms;
  }
  forms.absolute = true;
  for (const char c : target.substr(0, scheme)) forms.scheme.push_back(Lower(c));
  const std::string_view rest = target.substr(scheme + 3);
  const std::size_t end = rest.find_first_of("/?");
  forms.authority = std::string(rest.substr(0, end));
  const std::string_view path = end == std::string_view::npos ? "" : rest.substr(end);
  // An authority followed directly by "?x=1" gives "/?x=1", and one with nothing after it gives
  // "/", so the origin form begins with a slash.
  if (path.empty() || path.front() != '/') forms.originForm.push_back('/');
  forms.originForm.append(path);
  return forms;
}

}  // namespace quav
