/*
 * Checks how errno values become DOS error codes, in general and for failed writes, where running
 * out of room or a device error gets a code of its own.
 */
#include "platform/errors/dos_error.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace quav {
namespace {

TEST(DosErrorTest, ErrnoMapsToTheDosCode) {
  struct Case {
    int error;
    int code;
  };
  for (const Case& c : {Case{ENOENT, 2}, Case{ENOTDIR, 3}, Case{ENAMETOOLONG, 3}, Case{ELOOP, 3},
                        Case{EMFILE, 4}, Case{ENFILE, 4}, Case{EACCES, 5}, Case{EPERM, 5},
                        Case{EISDIR, 5}, Case{EROFS, 5}, Case{ETXTBSY, 5}, Case{EBADF, 6},
                        Case{ENOMEM, 8}, Case{EXDEV, 17}, Case{EEXIST, 80}, Case{EIO, 5},
                        Case{EBUSY, 5}}) {
    EXPECT_EQ(DosCodeForErrno(c.error), c.code) << c.error;
  }
}

TEST(DosErrorTest, AWriteThatCannotCompleteIsAWriteFault) {
  // EIO is 5 in the general mapping but 101 here.
  for (int error : {ENOSPC, EIO, EFBIG, EDQUOT, 0 /* short write */}) {
    EXPECT_EQ(DosCodeForWriteErrno(error), 101) << error;
  }
  // A bad descriptor keeps its general code 6 even when a write reports it.
  EXPECT_EQ(DosCodeForWriteErrno(EBADF), 6);
}

}  // namespace
}  // namespace quav
