/*
 * Joins two console reads into one text; an empty second line still leaves the blank, unless
 * capacity cuts it.
 */
#include "quavedit/read_two_line_text.h"

namespace quav {

std::string ReadJoinedLines(Console& console, std::size_t capacity) {
  std::string text = console.ReadLine(capacity);
  const std::string second = console.ReadLine(kSecondLineMax);
  text += ' ';
  text += second;
  if (text.size() > capacity) text.resize(capacity);
  return text;
}

}  // namespace quav
