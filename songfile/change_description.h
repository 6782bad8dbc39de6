#pragma once
// What made a change of SONGS.DAT and what it did, in words: given by the
// use case that makes the change and kept by the store with it, so that a
// history of the file can say who changed what without knowing any caller.

#include <string>

namespace quav {

struct ChangeDescription {
  std::string by;  // the program and its command: "quavedit add", "quavsongs set", "web PUT"
  std::string
      summary;  // one line: "deleted song 6 \"Morning Tram\"", "import --replace: 20 songs -> 19"
  // Set by a change that wrote the very bytes of the file it replaces (a
  // delete whose number no song has, a set to the values a song has, in a
  // file already in order): the new
  // file is still put in place, but the history records nothing, there
  // being nothing to take back.
  bool sameBytes = false;
};

}  // namespace quav
