#pragma once
// The header mark a subcommand was given: from --mark directly, or read from
// the configuration file --config names, found and parsed as quavedit finds
// and parses it.

#include <cstdint>
#include <optional>

#include "platform/files/file_system.h"
#include "quavsongs/subcommands.h"

namespace quav {

// None when neither was given. A configuration file that is missing or holds
// no valid HeaderMark is a BulkFailure.
std::optional<std::int32_t> ChosenHeaderMark(FileSystem& files, const MarkChoice& choice);

}  // namespace quav
