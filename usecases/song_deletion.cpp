/*
 * Decides record by record what a delete writes, closing the gap behind the dropped song.
 */
#include "usecases/song_deletion.h"

namespace quav {

bool SongDeletion::Take(RecordBytes& record) {
  const std::int64_t position = position_++;
  if (position == 0) return true;  // the header keeps its stored bytes
  if (!dropped_ && chosen_ >= 1 && chosen_ <= kMaxSongs && StoredNumber(record) == chosen_) {
    dropped_ = true;
    return false;
  }
  // With song 3 dropped, old position 4 becomes 3.
  const std::int64_t newPosition = dropped_ ? position - 1 : position;
  NumberByPosition(record, newPosition);
  return true;
}

}  // namespace quav
