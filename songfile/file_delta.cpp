/*
 * Plans how to rebuild one version of a song file from another by matching record keys, and reads
 * a version's records back through a stack of such plans. PlanDelta needs only the two scans and
 * leaves literal runs without bytes, so FillLiterals must run, with the target still readable,
 * before a DeltaChain can read those records. A read goes down from the last step until it meets a
 * literal or the base, and Numbers are set on the way back up.
 */
#include "songfile/file_delta.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

namespace quav {
namespace {

constexpr std::size_t kRunBytes = 13;
constexpr std::size_t kNumberBytes = 6;

// Adds record k of the target, taken from `from` of the source (or a
// literal when `from` is none), to the last run when it continues it.
void AddRecord(FileDelta& delta, std::uint32_t k, std::optional<std::uint32_t> from,
               DeltaRun::Kind kind) {
  if (!from) kind = DeltaRun::Kind::kLiteral;
  if (!delta.runs.empty()) {
    DeltaRun& last = delta.runs.back();
    // A copy must go on exactly where the run stops: source 5 with count 3 is continued only by
    // record 8. Literals have no source place yet, so neighbours always join.
    const bool continues = last.kind == kind &&
                           (kind == DeltaRun::Kind::kLiteral || last.source + last.count == *from);
    if (continues) {
      ++last.count;
      return;
    }
  }
  delta.runs.push_back({kind, k, 1, from.value_or(0)});
}

}  // namespace

FileDelta KeepFirstRecords(std::uint32_t records) {
  FileDelta delta;
  delta.records = records;
  if (records > 0) delta.runs.push_back({DeltaRun::Kind::kKeepNumber, 0, records, 0});
  return delta;
}

std::size_t FileDelta::LiteralCount() const {
  std::size_t count = 0;
  for (const DeltaRun& run : runs) {
    if (run.kind == DeltaRun::Kind::kLiteral) count += run.count;
  }
  return count;
}

// Literals are counted from the runs, so the size can be asked before FillLiterals has read any.
std::size_t FileDelta::StoredBytes() const {
  return 16 + runs.size() * kRunBytes + LiteralCount() * kSongRecordSize +
         numbers.size() * kNumberBytes + tail.size();
}

FileDelta PlanDelta(const FileScan& source, const FileScan& target) {
  FileDelta delta;
  const std::size_t sourceCount = source.keys.size();
  const std::size_t targetCount = target.keys.size();
  delta.records = static_cast<std::uint32_t>(targetCount);
  delta.tail = target.tail;
  // The records both start with, and those both end with, need no search.
  std::size_t prefix = 0;
  const std::size_t shorter = std::min(sourceCount, targetCount);
  while (prefix < shorter && source.keys[prefix] == target.keys[prefix]) ++prefix;
  std::size_t suffix = 0;
  // Stopping at `shorter - prefix` keeps a record from being matched from both ends: with keys A A
  // against A A A, the prefix takes 2 and the suffix 0.
  while (suffix < shorter - prefix &&
         source.keys[sourceCount - 1 - suffix] == target.keys[targetCount - 1 - suffix]) {
    ++suffix;
  }
  // Where each song of the source's middle stands, the first of equal ones.
  std::unordered_map<std::uint64_t, std::uint32_t> where;
  for (std::size_t i = prefix; i < sourceCount - suffix; ++i) {
    where.emplace(source.keys[i], static_cast<std::uint32_t>(i));
  }
  std::optional<std::uint32_t> previous;
  for (std::size_t k = 0; k < targetCount; ++k) {
    std::optional<std::uint32_t> from;
    if (k < prefix) {
      from = static_cast<std::uint32_t>(k);
    } else if (k >= targetCount - suffix) {
      // The unsigned subtraction wraps below zero and the addition brings it back: k 9 of 10
      // records, with 9 in the source, gives 8.
      from = static_cast<std::uint32_t>(k - targetCount + sourceCount);
    } else if (previous && *previous + 1 < sourceCount &&
               source.keys[*previous + 1] == target.keys[k]) {
      // Tried before the map, which knows only the first of equal songs and would break a run of
      // copies among duplicates.
      from = *previous + 1;
    } else if (const auto found = where.find(target.keys[k]); found != where.end()) {
      from = found->second;
    }
    previous = from;
    DeltaRun::Kind kind = DeltaRun::Kind::kKeepNumber;
    const auto position = static_cast<std::uint32_t>(k);
    if (from) {
      const std::uint16_t wanted = target.numbers[k];
      if (wanted != source.numbers[*from]) {
        kind = DeltaRun::Kind::kRenumber;
        // Only a Number that differs from the position's low 16 bits is listed; position 70000
        // counts as 4464. ReadAt derives the same value, and k rising keeps the list sorted for
        // its search.
        if (wanted != static_cast<std::uint16_t>(position))
          delta.numbers.emplace_back(position, wanted);
      }
    }
    AddRecord(delta, position, from, kind);
  }
  return delta;
}

void FillLiterals(FileDelta& delta, const std::function<void(std::uint32_t, RecordBytes&)>& read) {
  delta.literals.clear();
  for (DeltaRun& run : delta.runs) {
    if (run.kind != DeltaRun::Kind::kLiteral) continue;
    // Literal runs of 2 and then 3 records get sources 0 and 2.
    run.source = static_cast<std::uint32_t>(delta.literals.size());
    for (std::uint32_t k = run.start; k < run.start + run.count; ++k) {
      read(k, delta.literals.emplace_back());
    }
  }
}

void DeltaChain::ReadAt(std::size_t level, std::uint32_t k, RecordBytes& out,
                        std::optional<std::uint32_t>* fromBase) const {
  if (level == 0) {
    base_(k, out);
    if (fromBase) *fromBase = k;
    return;
  }
  const FileDelta& delta = *steps_[level - 1];
  // Finds the first run starting after k, so the one before it may hold k: with starts 0, 4 and 9,
  // k 6 stops at 9 and steps back to 4.
  const auto run =
      std::upper_bound(delta.runs.begin(), delta.runs.end(), k,
                       [](std::uint32_t at, const DeltaRun& r) { return at < r.start; });
  if (run == delta.runs.begin() || k >= delta.records) {
    throw std::out_of_range("DeltaChain: no run makes this record");
  }
  const DeltaRun& found = *(run - 1);
  if (k >= found.start + found.count) throw std::out_of_range("DeltaChain: a gap between runs");
  const std::uint32_t offset = k - found.start;
  if (found.kind == DeltaRun::Kind::kLiteral) {
    out = delta.literals.at(found.source + offset);
    if (fromBase) fromBase->reset();
    return;
  }
  // The record is fetched under its place in the version before; a Number set below is overwritten
  // here when this step renumbers.
  ReadAt(level - 1, found.source + offset, out, fromBase);
  if (found.kind == DeltaRun::Kind::kKeepNumber) return;
  std::uint16_t number = static_cast<std::uint16_t>(k);
  const auto exception = std::lower_bound(delta.numbers.begin(), delta.numbers.end(), k,
                                          [](const std::pair<std::uint32_t, std::uint16_t>& e,
                                             std::uint32_t at) { return e.first < at; });
  if (exception != delta.numbers.end() && exception->first == k) number = exception->second;
  SetStoredNumber(out, static_cast<std::int16_t>(number));
}

}  // namespace quav
