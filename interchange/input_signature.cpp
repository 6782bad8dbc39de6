/*
 * Matches the input's first bytes against known signatures and answers with advice for the user.
 */
#include "interchange/input_signature.h"

namespace quav {
namespace {

constexpr const char* kSaveAsCsv =
    "save it as CSV UTF-8 (LibreOffice Calc: File, Save As, file type Text CSV, character set "
    "Unicode (UTF-8); Excel: File, Save As, CSV UTF-8 (Comma delimited))";

}  // namespace

std::optional<std::string> ForeignInputProblem(BufferedBytes& in) {
  // The little-endian and big-endian marks; 0xFE and 0xFF never occur in valid UTF-8, so such text
  // cannot match.
  if (in.StartsWith("\xFF\xFE") || in.StartsWith("\xFE\xFF")) {
    return std::string(
               "the file is UTF-16 text (it starts with a UTF-16 byte order mark), not "
               "UTF-8; ") +
           kSaveAsCsv;
  }
  // Opens a ZIP's first entry, so an archive without entries does not match.
  if (in.StartsWith("PK\x03\x04")) {
    return std::string(
               "the file is a ZIP archive, such as a spreadsheet saved as .xlsx or .ods, "
               "not text; ") +
           kSaveAsCsv;
  }
  return std::nullopt;
}

}  // namespace quav
