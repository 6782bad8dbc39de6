#pragma once
// Import input in a character set other than UTF-8, for a tool that cannot
// write UTF-8 (an older spreadsheet's "Text CSV" in Windows-1252, a DOS
// program's CP437): its bytes are turned into UTF-8 before a reader sees
// them, so the readers and their checks know only UTF-8.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "interchange/byte_source.h"

namespace quav {

enum class TextEncoding { kUtf8, kWindows1252, kLatin1, kCp437 };

// "utf-8", "windows-1252", "latin-1", "cp437" and their common spellings
// (utf8, cp1252, iso-8859-1, latin1, ibm437), ignoring case.
std::optional<TextEncoding> TextEncodingNamed(std::string_view name);

// The bytes of `source`, read in `encoding`, as UTF-8. ASCII bytes, control
// characters included, stay as they are; Windows-1252's five unassigned
// bytes become the C1 controls of the same value.
class Utf8FromEncoding final : public ByteSource {
 public:
  Utf8FromEncoding(ByteSource& source, TextEncoding encoding);
  std::size_t Read(char* buffer, std::size_t size) override;

 private:
  ByteSource& source_;
  std::array<std::string, 256> utf8_;
  std::string pending_;  // converted bytes that did not fit the last Read
  std::size_t pendingAt_ = 0;
  std::array<char, 16 * 1024> raw_{};
};

}  // namespace quav
