#include "bulk/backup_line.h"

namespace quav {

std::string BackupLine(const SongFilePlace& place) {
  // The rename goes over the file a link leads to, so the link stays.
  const std::string backup = BackupPath(place);
  return "the old file is kept as " + backup + "; to go back: mv " + backup + " " + place.target +
         "\n";
}

}  // namespace quav
