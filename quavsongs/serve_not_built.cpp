// serve in a build made without Boost's headers: the rest of quavsongs works,
// and asking for the web editor says why it is not there.

#include "quavsongs/serve_command.h"

namespace quav {

int ServeSongs(FileSystem&, const ServeOptions&, TextSink&, TextSink& err) {
  err.Write(
      "quavsongs: serve was not built: this quavsongs was built without Boost's headers "
      "(libboost-dev), which the web editor needs\n");
  err.Flush();
  return 1;
}

}  // namespace quav
