#pragma once
// quavedit's delete: the song whose stored number is the answer typed is
// dropped (the first such, so one answer deletes one song even in a damaged
// file) and every other song renumbered by position, through the store's
// whole-file change. Nothing is written when the file has grown past
// kMaxDeleteRecords, or when another program replaced it since it was
// counted for the dialogue: the number typed may then name another song.
// (Adds only append, so the typed number still names the same song.)

#include <cstdint>
#include <string>

#include "platform/files/file_system.h"
#include "platform/files/record_file.h"
#include "songfile/change_description.h"
#include "songfile/song_store.h"

namespace quav {

enum class NumberedDeletion { kDone, kTooManySongs, kFileReplaced };

struct NumberedDeletionResult {
  NumberedDeletion outcome = NumberedDeletion::kDone;
  bool dropped = false;      // kDone: a song carried the number (otherwise only renumbered)
  ChangeDescription change;  // kDone: what the store kept with the change
};

// `counted` is the file the dialogue counted; `chosen` the answer as
// TextToInteger reads it. A missing SONGS.DAT is code 2.
NumberedDeletionResult DeleteSongNumbered(FileSystem& files, const StoreLocations& locations,
                                          const RecordFile::Identity& counted, std::int32_t chosen,
                                          const std::string& by);

}  // namespace quav
