#pragma once
// Replacing a file by a finished copy in one step: a reader sees either the old
// file or the new one, never neither, and after a crash the directory holds
// one of the two under the name.

#include <string>

#include "platform/files/file_system.h"

namespace quav {

// Renames `from` over `to`, both in `directory`, then syncs that directory so
// the rename itself is durable. `from` should already be synced. Failures
// raise the run-time error stop at `location`: the DOS code of the rename
// (32, sharing violation, when another program holds `to` open and shares
// it with none, as Windows allows), or 101 when the directory cannot be synced. A file system that
// cannot sync a directory at all (EINVAL) is taken as having nothing to sync.
void ReplaceFile(FileSystem& files, const std::string& from, const std::string& to,
                 const std::string& directory, const std::string& location);

// Gives the finished file `from` the name `to` without ever replacing a file:
// false, with nothing changed, when `to` exists. On success `from` is removed
// again and `directory` synced, so the new name is durable. `from` should
// already be synced. Failures raise the run-time error stop as ReplaceFile.
bool LinkNewFile(FileSystem& files, const std::string& from, const std::string& to,
                 const std::string& directory, const std::string& location);

// Gives the file `from` the second name `to`, or, on a file system without
// hard links or when `to` is on another one, makes `to` a copy of it
// (synced, with `mode`). `to` must not
// exist. Failures raise the run-time error stop at `location`; the caller
// syncs the directory.
void LinkOrCopyFile(FileSystem& files, const std::string& from, const std::string& to, mode_t mode,
                    const std::string& location);

// Syncs a directory, so entries made or renamed in it survive a crash.
void SyncDirectory(FileSystem& files, const std::string& directory, const std::string& location);

}  // namespace quav
