#pragma once
// How to make one version of a song file from another, in about the bytes
// that differ: runs of records taken from the other version (the song
// found wherever it stands now, its Number kept or set to its new place)
// and the records that are nowhere in it, whole. A delete, an insert, a
// move or an edit of one song is three or four runs and at most one record.

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "songfile/song_file_scan.h"
#include "songfile/song_record.h"

namespace quav {

struct DeltaRun {
  enum class Kind : std::uint8_t { kKeepNumber = 0, kRenumber = 1, kLiteral = 2 };
  Kind kind = Kind::kLiteral;
  std::uint32_t start = 0;  // the first record of the target it makes
  std::uint32_t count = 0;
  std::uint32_t source = 0;  // a copy: the first record taken; a literal: the first of `literals`
};

struct FileDelta {
  std::uint32_t records = 0;   // whole records of the target
  std::vector<DeltaRun> runs;  // in order, covering every record of the target
  std::vector<RecordBytes> literals;
  // Records taken whose Number is neither kept nor their place: (record, Number).
  std::vector<std::pair<std::uint32_t, std::uint16_t>> numbers;
  std::vector<std::uint8_t> tail;  // the target's partial record at the end

  std::size_t LiteralCount() const;
  // About the bytes it takes when stored.
  std::size_t StoredBytes() const;
};

// The delta back to the first `records` records of a file that has had
// songs appended (none when it had no whole record: a run is never empty).
FileDelta KeepFirstRecords(std::uint32_t records);

// The runs that make `target` from `source`, the literals not yet read:
// FillLiterals reads them from the target.
FileDelta PlanDelta(const FileScan& source, const FileScan& target);
void FillLiterals(FileDelta& delta, const std::function<void(std::uint32_t, RecordBytes&)>& read);

// A version of a file read record by record through deltas applied in turn
// to a base: `base(k, bytes)` reads record k of the base, steps[0] makes the
// next version from it, steps[1] the one after, and so on.
class DeltaChain {
 public:
  using BaseReader = std::function<void(std::uint32_t, RecordBytes&)>;
  DeltaChain(BaseReader base, std::vector<const FileDelta*> steps)
      : base_(std::move(base)), steps_(std::move(steps)) {}
  // Record k of the last version (the base when there are no steps). With
  // `fromBase`, which record of the base it was taken from (its Number
  // perhaps set anew, every other byte as it is there), or none when a
  // delta holds it.
  void Read(std::uint32_t k, RecordBytes& out,
            std::optional<std::uint32_t>* fromBase = nullptr) const {
    ReadAt(steps_.size(), k, out, fromBase);
  }

 private:
  void ReadAt(std::size_t level, std::uint32_t k, RecordBytes& out,
              std::optional<std::uint32_t>* fromBase) const;
  BaseReader base_;
  std::vector<const FileDelta*> steps_;
};

}  // namespace quav
