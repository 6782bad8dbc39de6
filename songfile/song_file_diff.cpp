#include "songfile/song_file_diff.h"

#include <algorithm>
#include <deque>
#include <map>
#include <unordered_map>

#include "songfile/song_file_scan.h"

namespace quav {
namespace {

// The positions (into `pairs`) of a longest run of pairs whose first places
// rise: the songs that kept their order; the others moved.
std::vector<bool> KeptOrder(const std::vector<std::pair<std::int32_t, std::int32_t>>& pairs) {
  std::vector<std::size_t> tails;  // index into pairs of the smallest tail of each length
  std::vector<std::ptrdiff_t> from(pairs.size(), -1);
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const auto at =
        std::lower_bound(tails.begin(), tails.end(), pairs[i].first,
                         [&](std::size_t t, std::int32_t v) { return pairs[t].first < v; });
    if (at != tails.begin()) from[i] = static_cast<std::ptrdiff_t>(*(at - 1));
    if (at == tails.end()) {
      tails.push_back(i);
    } else {
      *at = i;
    }
  }
  std::vector<bool> kept(pairs.size(), false);
  for (std::ptrdiff_t i = tails.empty() ? -1 : static_cast<std::ptrdiff_t>(tails.back()); i >= 0;
       i = from[static_cast<std::size_t>(i)]) {
    kept[static_cast<std::size_t>(i)] = true;
  }
  return kept;
}

}  // namespace

SongFileDifferences CompareSongFiles(const std::vector<RecordBytes>& first,
                                     const std::vector<std::uint8_t>& firstTail,
                                     const std::vector<RecordBytes>& second,
                                     const std::vector<std::uint8_t>& secondTail) {
  SongFileDifferences result;
  result.equal = first == second && firstTail == secondTail;
  result.tailChanged = firstTail != secondTail;
  result.headerChanged =
      first.empty() != second.empty() || (!first.empty() && first.front() != second.front());
  const auto firstSongs = static_cast<std::int32_t>(first.empty() ? 0 : first.size() - 1);
  const auto secondSongs = static_cast<std::int32_t>(second.empty() ? 0 : second.size() - 1);
  // Each song of the first version by its key, the places in order.
  std::unordered_map<std::uint64_t, std::deque<std::int32_t>> places;
  for (std::int32_t i = 1; i <= firstSongs; ++i) {
    places[RecordKey(first[static_cast<std::size_t>(i)])].push_back(i);
  }
  std::vector<std::pair<std::int32_t, std::int32_t>> pairs;  // (first place, second place)
  std::vector<bool> secondMatched(static_cast<std::size_t>(secondSongs) + 1, false);
  std::vector<bool> firstMatched(static_cast<std::size_t>(firstSongs) + 1, false);
  for (std::int32_t k = 1; k <= secondSongs; ++k) {
    const auto found = places.find(RecordKey(second[static_cast<std::size_t>(k)]));
    if (found == places.end() || found->second.empty()) continue;
    const std::int32_t i = found->second.front();
    found->second.pop_front();
    pairs.emplace_back(i, k);
    secondMatched[static_cast<std::size_t>(k)] = true;
    firstMatched[static_cast<std::size_t>(i)] = true;
  }
  const std::vector<bool> kept = KeptOrder(pairs);
  // The gap each unmatched song stands in: the number of songs kept in
  // order before it.
  std::vector<std::int32_t> keptFirst;
  std::vector<std::int32_t> keptSecond;
  for (std::size_t p = 0; p < pairs.size(); ++p) {
    if (!kept[p]) continue;
    keptFirst.push_back(pairs[p].first);
    keptSecond.push_back(pairs[p].second);
  }
  auto gapOf = [](const std::vector<std::int32_t>& anchors, std::int32_t place) {
    return std::lower_bound(anchors.begin(), anchors.end(), place) - anchors.begin();
  };
  std::map<std::ptrdiff_t, std::deque<std::int32_t>> gone;  // gap -> first places unmatched
  for (std::int32_t i = 1; i <= firstSongs; ++i) {
    if (!firstMatched[static_cast<std::size_t>(i)]) gone[gapOf(keptFirst, i)].push_back(i);
  }
  std::vector<SongDifference> byPlace;
  for (std::int32_t k = 1; k <= secondSongs; ++k) {
    if (secondMatched[static_cast<std::size_t>(k)]) continue;
    SongDifference difference;
    difference.after = k;
    difference.now = second[static_cast<std::size_t>(k)];
    std::deque<std::int32_t>& there = gone[gapOf(keptSecond, k)];
    if (!there.empty()) {
      difference.kind = SongDifference::Kind::kChanged;
      difference.before = there.front();
      difference.old = first[static_cast<std::size_t>(there.front())];
      there.pop_front();
    } else {
      difference.kind = SongDifference::Kind::kAdded;
    }
    byPlace.push_back(difference);
  }
  for (const auto& [gap, left] : gone) {
    for (const std::int32_t i : left) {
      SongDifference difference;
      difference.kind = SongDifference::Kind::kDeleted;
      difference.before = i;
      difference.old = first[static_cast<std::size_t>(i)];
      byPlace.push_back(difference);
    }
  }
  for (std::size_t p = 0; p < pairs.size(); ++p) {
    const auto [i, k] = pairs[p];
    const RecordBytes& old = first[static_cast<std::size_t>(i)];
    const RecordBytes& now = second[static_cast<std::size_t>(k)];
    if (!kept[p]) {
      byPlace.push_back({SongDifference::Kind::kMoved, i, k, old, now});
      continue;
    }
    // The same song; its Number matters only when it is not just its place.
    const bool numberedByPlace = StoredNumber(old) == i && StoredNumber(now) == k;
    if (old != now && !numberedByPlace) {
      byPlace.push_back({SongDifference::Kind::kChanged, i, k, old, now});
    }
  }
  std::stable_sort(byPlace.begin(), byPlace.end(),
                   [](const SongDifference& a, const SongDifference& b) {
                     const std::int32_t placeA = a.after != 0 ? a.after : a.before;
                     const std::int32_t placeB = b.after != 0 ? b.after : b.before;
                     return placeA < placeB;
                   });
  result.songs = std::move(byPlace);
  return result;
}

}  // namespace quav
