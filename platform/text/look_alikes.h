#pragma once
// Plain CP437 characters that stand for a character CP437 lacks: the
// typographic punctuation word processors and spreadsheets put in for the
// plain marks (’ for ', “ for ", – for -, … for ...). Typed text and a
// lossy import store these rather than '?'.

#include <string_view>

namespace quav {

// The look-alike of `ch`, one to three ASCII characters; empty when it has
// none (or has a CP437 form of its own, which is always used instead).
std::string_view Cp437LookAlike(char32_t ch);

}  // namespace quav
