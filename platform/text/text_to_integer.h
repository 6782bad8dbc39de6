#pragma once
// Turns a text into an integer: leading blanks, an optional sign, then decimal
// digits or "$" and hex digits running to the end. Empty, bad or out-of-range
// texts give 0.

#include <cstdint>
#include <optional>
#include <string_view>

namespace quav {

std::int32_t TextToInteger(std::string_view text);
// The same syntax, but tells a bad text apart from a written 0.
std::optional<std::int32_t> ParseInteger(std::string_view text);
// The low 16 bits as a signed value, for callers that keep 16 bits.
std::int16_t Low16(std::int32_t value);

}  // namespace quav
