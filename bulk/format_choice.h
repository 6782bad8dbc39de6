#pragma once
// The text format of an import or export file: as --format says, else from
// the file name's extension (.jsonl and .ndjson are JSON Lines, in any case),
// else CSV. Standard input and output have no extension.

#include <optional>
#include <string_view>

#include "interchange/export_format.h"

namespace quav {

ExportFormat ChosenFormat(std::optional<ExportFormat> given, std::string_view path);

}  // namespace quav
