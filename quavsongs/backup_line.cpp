#include "quavsongs/backup_line.h"

namespace quav {

std::string BackupLine(const BackupMade& backup) {
  // The rename goes over the file a link leads to, so the link stays.
  return "the old file is kept as " + backup.path + "; to go back: mv " + backup.path + " " +
         backup.replaced + "\n";
}

}  // namespace quav
