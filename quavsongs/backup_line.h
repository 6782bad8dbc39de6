#pragma once
// The line a replace or a repair ends with when it kept the old file: where
// it is and the command that puts it back.

#include <string>

#include "songfile/song_store.h"

namespace quav {

std::string BackupLine(const BackupMade& backup);

}  // namespace quav
