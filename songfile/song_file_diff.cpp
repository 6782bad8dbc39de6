#include "songfile/song_file_diff.h"

#include <algorithm>
#include <deque>
#include <map>
#include <unordered_map>

#include "songfile/song_file_scan.h"

namespace quav {
namespace {

using Places = std::vector<std::pair<std::int32_t, std::int32_t>>;  // (first place, second place)

// The positions (into `pairs`) of a longest run of pairs whose first places
// rise: the songs that kept their order; the others moved.
std::vector<bool> KeptOrder(const Places& pairs) {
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

// The songs of `second` paired with the same songs of `first`, each first
// song taken once, in the order they stand.
struct Pairing {
  Places pairs;
  std::vector<bool> firstPaired;  // by place; [0] is the header's
  std::vector<bool> secondPaired;
};

Pairing PairSameSongs(const std::vector<RecordBytes>& first, std::int32_t firstSongs,
                      const std::vector<RecordBytes>& second, std::int32_t secondSongs) {
  std::unordered_map<std::uint64_t, std::deque<std::int32_t>> places;
  for (std::int32_t i = 1; i <= firstSongs; ++i) {
    places[RecordKey(first[static_cast<std::size_t>(i)])].push_back(i);
  }
  Pairing pairing;
  pairing.firstPaired.assign(static_cast<std::size_t>(firstSongs) + 1, false);
  pairing.secondPaired.assign(static_cast<std::size_t>(secondSongs) + 1, false);
  for (std::int32_t k = 1; k <= secondSongs; ++k) {
    const auto found = places.find(RecordKey(second[static_cast<std::size_t>(k)]));
    if (found == places.end() || found->second.empty()) continue;
    const std::int32_t i = found->second.front();
    found->second.pop_front();
    pairing.pairs.emplace_back(i, k);
    pairing.secondPaired[static_cast<std::size_t>(k)] = true;
    pairing.firstPaired[static_cast<std::size_t>(i)] = true;
  }
  return pairing;
}

// The songs without a pair: each song of `second` is a change of one gone
// from the same gap among the songs kept in order, or else added; the songs
// of `first` left over are deleted.
void AddUnpaired(const std::vector<RecordBytes>& first, const std::vector<RecordBytes>& second,
                 const Pairing& pairing, const std::vector<bool>& kept,
                 std::vector<SongDifference>& out) {
  std::vector<std::int32_t> keptFirst;
  std::vector<std::int32_t> keptSecond;
  for (std::size_t p = 0; p < pairing.pairs.size(); ++p) {
    if (!kept[p]) continue;
    keptFirst.push_back(pairing.pairs[p].first);
    keptSecond.push_back(pairing.pairs[p].second);
  }
  // The gap a song stands in: the number of songs kept in order before it.
  auto gapOf = [](const std::vector<std::int32_t>& anchors, std::int32_t place) {
    return std::lower_bound(anchors.begin(), anchors.end(), place) - anchors.begin();
  };
  std::map<std::ptrdiff_t, std::deque<std::int32_t>> gone;  // gap -> first places unpaired
  for (std::size_t i = 1; i < pairing.firstPaired.size(); ++i) {
    const auto place = static_cast<std::int32_t>(i);
    if (!pairing.firstPaired[i]) gone[gapOf(keptFirst, place)].push_back(place);
  }
  for (std::size_t k = 1; k < pairing.secondPaired.size(); ++k) {
    if (pairing.secondPaired[k]) continue;
    SongDifference difference;
    difference.after = static_cast<std::int32_t>(k);
    difference.now = second[k];
    std::deque<std::int32_t>& there = gone[gapOf(keptSecond, difference.after)];
    if (!there.empty()) {
      difference.kind = SongDifference::Kind::kChanged;
      difference.before = there.front();
      difference.old = first[static_cast<std::size_t>(there.front())];
      there.pop_front();
    } else {
      difference.kind = SongDifference::Kind::kAdded;
    }
    out.push_back(difference);
  }
  for (const auto& [gap, left] : gone) {
    for (const std::int32_t i : left) {
      SongDifference difference;
      difference.kind = SongDifference::Kind::kDeleted;
      difference.before = i;
      difference.old = first[static_cast<std::size_t>(i)];
      out.push_back(difference);
    }
  }
}

// The paired songs: moved when out of the kept order, changed when only
// their bytes differ in more than a Number that is just their place.
void AddPaired(const std::vector<RecordBytes>& first, const std::vector<RecordBytes>& second,
               const Pairing& pairing, const std::vector<bool>& kept,
               std::vector<SongDifference>& out) {
  for (std::size_t p = 0; p < pairing.pairs.size(); ++p) {
    const auto [i, k] = pairing.pairs[p];
    const RecordBytes& old = first[static_cast<std::size_t>(i)];
    const RecordBytes& now = second[static_cast<std::size_t>(k)];
    if (!kept[p]) {
      out.push_back({SongDifference::Kind::kMoved, i, k, old, now});
      continue;
    }
    const bool numberedByPlace = StoredNumber(old) == i && StoredNumber(now) == k;
    if (old != now && !numberedByPlace) {
      out.push_back({SongDifference::Kind::kChanged, i, k, old, now});
    }
  }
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
  const Pairing pairing = PairSameSongs(first, firstSongs, second, secondSongs);
  const std::vector<bool> kept = KeptOrder(pairing.pairs);
  AddUnpaired(first, second, pairing, kept, result.songs);
  AddPaired(first, second, pairing, kept, result.songs);
  std::stable_sort(result.songs.begin(), result.songs.end(),
                   [](const SongDifference& a, const SongDifference& b) {
                     const std::int32_t placeA = a.after != 0 ? a.after : a.before;
                     const std::int32_t placeB = b.after != 0 ? b.after : b.before;
                     return placeA < placeB;
                   });
  return result;
}

}  // namespace quav
