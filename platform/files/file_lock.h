#pragma once
// The advisory lock that keeps two instances in one directory from mixing
// their file work. It guards one operation's file work at a time: an add's
// presence check, create, count and append; a delete's count, and its read,
// rewrite through songs.Tmp and rename; a listing's count.
// It is held only while that work runs, never while a key is awaited, so a
// second instance waits at most for one pass over the file.
//
// A file service like the rest of platform/files/: it knows no song file.
// Only the song store (songfile/song_store.h) takes it, around each of its
// operations.
//
// The lock is on the current directory, not on SONGS.DAT: a delete replaces
// the data file's inode by its rename, and a lock on the old inode would not
// stop an instance that opens the new file. It is advisory: only this program
// takes it. A reader that ignores it (the game) still sees a whole file,
// because a delete renames a finished copy and an add appends one record.

#include <string>

#include "platform/files/file_system.h"

namespace quav {

class DirectoryLock {
 public:
  // Opens "." and locks it exclusively, waiting for another holder to let go.
  // A failure raises the run-time error stop at `location` before any file
  // work is done.
  DirectoryLock(FileSystem& files, std::string location);
  ~DirectoryLock();  // lets go without reporting, for the error path
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

  // Lets go; a failed close raises the run-time error stop.
  void Release();

 private:
  FileSystem& files_;
  std::string location_;
  int fd_ = -1;
};

}  // namespace quav
