#pragma once
// Undo, redo and restore: each makes SONGS.DAT an earlier version the
// history holds, as a change of its own (recorded, so it can be undone in
// turn). The version is made from the file as it is now through the
// entries after it, written to songs.Tmp as it is made, and checked whole
// against the check its entry gives before songs.Tmp is synced: only a
// version that agrees is put in place (one that does not is removed); a file
// the history does not know is left untouched.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/files/file_system.h"
#include "songfile/change_description.h"
#include "songfile/song_store.h"

namespace quav {

enum class HistoryStepOutcome {
  kDone,
  kNothingToUndo,
  kNothingToRedo,
  kNoSongFile,
  kNotTheFileKnown,  // SONGS.DAT is not the file the history's latest entry left
  kNoSuchChange,     // restore: no entry of that number is held
  kMadeTheFile,      // undo: the change made SONGS.DAT, so there is no file before it (`target`)
  kCannotGoBack,     // the version cannot be made whole (damage)
  kAlreadyThere,     // restore: SONGS.DAT is that version already
  kHistoryOff,
  kFileChanged,  // SONGS.DAT is not the file the caller read (its expected tag)
};

struct HistoryStepResult {
  HistoryStepOutcome outcome = HistoryStepOutcome::kDone;
  std::uint64_t entry = 0;   // kDone: the entry this step was recorded as
  std::uint64_t target = 0;  // the change undone, redone or restored to
  std::string targetSummary;
  std::string reason;  // kCannotGoBack: what is wrong, where it is known (a kept file)
  // kDone: the fileTag of SONGS.DAT as the step left it, taken under the
  // lock it was made under (so no later change is taken for it).
  std::uint64_t fileTag = 0;
};

// `by` says what asked (e.g. "quavsongs undo"); the summary is made here.
// With `expectedFileTag` (the fileTag of SONGS.DAT as the caller read it,
// song_edits.h) a file changed since is kFileChanged, compared under the lock.
// `tellFileTag` false: the result's fileTag is not taken (a second key of
// every record written), for a caller that shows none.
HistoryStepResult UndoLatestChange(FileSystem& files, const StoreLocations& locations,
                                   const std::string& by,
                                   std::optional<std::uint64_t> expectedFileTag = std::nullopt,
                                   bool tellFileTag = true);
HistoryStepResult RedoLatestUndone(FileSystem& files, const StoreLocations& locations,
                                   const std::string& by,
                                   std::optional<std::uint64_t> expectedFileTag = std::nullopt,
                                   bool tellFileTag = true);
HistoryStepResult RestoreAfterChange(FileSystem& files, const StoreLocations& locations,
                                     std::uint64_t id, const std::string& by,
                                     bool tellFileTag = true);

// The versions of SONGS.DAT before and after entry `id`, each as its records
// (the header first) and its partial record at the end. False when they
// cannot be made (no such entry, or the file is not the one known).
struct FileVersion {
  std::vector<RecordBytes> records;
  std::vector<std::uint8_t> tail;
  bool exists = false;
};
// kCannotGoBack: a version the history holds does not check (a kept file
// missing or damaged), which `reason` then names.
enum class VersionsOutcome { kDone, kNoSuchChange, kNotTheFileKnown, kCannotGoBack };
VersionsOutcome VersionsOfChange(FileSystem& files, std::uint64_t id, FileVersion& before,
                                 FileVersion& after, std::string* reason = nullptr);

}  // namespace quav
