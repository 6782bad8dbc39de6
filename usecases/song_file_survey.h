#pragma once
// One pass over an open song file with the checks of SongFileCheck, handing
// each problem on in file order; check lists them and repair weighs them.

#include <cstdint>
#include <functional>

#include "platform/files/record_file.h"
#include "songfile/song_file_check.h"

namespace quav {

// Reads records [0, wholeRecords) of `records` from its position 0; the size
// problems (too many songs, a partial record) come where their record would.
void SurveySongFile(RecordFile& records, std::int64_t wholeRecords, long long sizeBytes,
                    const SongFileCheck& check,
                    const std::function<void(const RecordProblem&)>& onProblem);

}  // namespace quav
