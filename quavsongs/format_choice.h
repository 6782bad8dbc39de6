#pragma once
// The text format of an import or export file: as --format says, else from
// the file name's extension (.jsonl and .ndjson are JSON Lines, in any case,
// and for reading .json too: the reader takes one JSON array as well), else
// CSV. Standard input and output have no extension.

#include <optional>
#include <string_view>

#include "interchange/export_format.h"

namespace quav {

enum class FormatUse { kReading, kWriting };

ExportFormat ChosenFormat(std::optional<ExportFormat> given, std::string_view path, FormatUse use);

}  // namespace quav
