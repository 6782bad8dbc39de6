#pragma once
// The history as a user meets it after a change that a fault stopped: the
// next quavsongs run lists it (history --format jsonl) and undoes the latest
// change, on the real files, as a person would after the error. The fault
// sweeps hold what they see to what the same two commands give after no
// change at all (the old file) and after the change's clean run (the new
// file): the change is listed exactly when SONGS.DAT is the new file (or,
// first found at that next run, with a notice saying so), and undo gives
// back byte for byte what it gives after that clean run or after no change.
//
// Only what quavsongs prints and the files' bytes are judged, never the
// layout of SONGS.HIS, which may change.

#include <optional>
#include <string>
#include <vector>

#include "tests/crash/in_process_runs.h"

namespace quav::test {

using SongFileBytes = std::optional<std::string>;  // none: no SONGS.DAT

// What the history says before the change: nothing (off, or on and empty), or
// one change made of the file before it.
enum class HistoryBefore { kOff, kEmpty, kOneChange };

// SONGS.DAT as `base` (none: no file) in the current directory, and the
// history as `history` says; the earlier change of kOneChange retitles the
// first song.
void PrepareSongFileAndHistory(HistoryBefore history, const SongFileBytes& base);

struct HistoryOutcome {
  std::vector<std::string> entries;  // newest first, each line without its time
  std::string notices;               // what the listing said on standard error
  InProcessRun undo;
  SongFileBytes afterUndo;
  std::vector<std::string> setAside;  // histories put aside beside SONGS.DAT
};

// The listing, then undo, in the current directory, which undo leaves as it
// leaves it.
HistoryOutcome ListAndUndo();

// The files of a swept change: `base` before the earlier change (with one),
// `before` and `after` the swept change.
struct SweptFiles {
  SongFileBytes base;
  SongFileBytes before;
  SongFileBytes after;
};

// The two outcomes the sweep compares with, themselves as the history
// promises: after no change the history as it was, and undo taking back the
// earlier change or refusing with nothing to undo (or, off, with the history
// off); after the clean run one entry more, and undo giving back the file
// before it (a change that made SONGS.DAT has none to give back: undo leaves
// the file and says so).
void ExpectTheWayBack(HistoryBefore history, const SweptFiles& files, const HistoryOutcome& old,
                      const HistoryOutcome& made);

// `seen`, after a run that failed or was cut short, against `expected`, the
// outcome of the clean run (`isNew`) or of no change.
void ExpectTheSameHistory(const HistoryOutcome& seen, const HistoryOutcome& expected, bool isNew);

}  // namespace quav::test
