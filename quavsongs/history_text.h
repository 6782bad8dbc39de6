#pragma once
// The history as quavsongs shows it, for the web editor too: an entry as
// one JSON object, and the history read and settled under the lock.

#include <string>

#include "platform/files/file_system.h"
#include "songfile/song_history.h"
#include "usecases/history_steps.h"

namespace quav {

// {"id", "time" (ISO 8601 UTC), "by", "user", "summary", "undone"}.
std::string HistoryEntryJson(const HistoryEntry& entry);
SongHistory LoadedHistory(FileSystem& files);
// The one line for an undo, redo or restore refused; `what` is "undone",
// "redone" or "restored"; the change it was about is the result's target.
std::string HistoryRefusalLine(const HistoryStepResult& result, const std::string& what);
// The songs two versions differ in, as diff prints them.
std::string DifferencesText(const std::string& firstName, const FileVersion& first,
                            const std::string& secondName, const FileVersion& second);

}  // namespace quav
