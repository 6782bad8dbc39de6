/*
 * Pins how errno values become DOS error codes and how the raised error carries both. Reads and
 * writes are mapped separately, so one errno can give two codes: EIO is 5 in general but 101 when
 * a write fails. The last test fixes the wording shown for an errno.
 */
#include "platform/errors/dos_error.h"

#include <cerrno>
#include <string>

#include "platform/errors/system_error_text.h"
#include "tests/support/raised.h"

#include <gtest/gtest.h>

namespace quav {
namespace {

TEST(DosErrorTest, ErrnoMapsToTheDosCode) {
  struct Case {
    int error;
    int code;
  };
  // Several errno values share a code, so the code alone cannot be turned back into its cause:
  // EACCES, EROFS and EIO all give 5.
  for (const Case& c :
       {Case{ENOENT, 2}, Case{ENOTDIR, 3}, Case{ENAMETOOLONG, 3}, Case{ELOOP, 3}, Case{EMFILE, 4},
        Case{ENFILE, 4}, Case{EACCES, 5}, Case{EPERM, 5}, Case{EISDIR, 5}, Case{EROFS, 5},
        Case{ETXTBSY, 5}, Case{EBADF, 6}, Case{ENOMEM, 8}, Case{EXDEV, 17}, Case{EEXIST, 80},
        Case{EIO, 5}, Case{EBUSY, 5}}) {
    EXPECT_EQ(DosCodeForErrno(c.error), c.code) << c.error;
  }
}

TEST(DosErrorTest, AWriteThatCannotCompleteIsAWriteFault) {
  for (int error : {ENOSPC, EIO, EFBIG, EDQUOT, 0 /* short write */}) {
    EXPECT_EQ(DosCodeForWriteErrno(error), 101) << error;
  }
  // Not all write errors become 101; a bad descriptor keeps its general code 6.
  EXPECT_EQ(DosCodeForWriteErrno(EBADF), 6);
}

// The code is what quavedit shows; the errno goes along for quavsongs and
// the web editor to say in words.
TEST(DosErrorTest, TheRaisedErrorKeepsTheErrnoBesideItsCode) {
  struct Case {
    bool write;
    int error;
    int code;
  };
  for (const Case& c : {Case{false, ENOENT, 2}, Case{false, EACCES, 5}, Case{false, EISDIR, 5},
                        Case{true, ENOSPC, 101}, Case{true, EIO, 101}, Case{true, EBADF, 6}}) {
    const RunTimeError error = test::Raised([&] {
      // The flag picks the mapping under test; both functions are expected to throw, and Raised
      // hands back what was thrown.
      c.write ? RaiseForWriteErrno(c.error, "Test, SONGS.DAT")
              : RaiseForErrno(c.error, "Test, SONGS.DAT");
    });
    EXPECT_EQ(error.code, c.code) << c.error;
    // Must be the errno passed in, since ENOSPC and EIO both show as 101.
    EXPECT_EQ(error.systemError, c.error);
    EXPECT_EQ(error.location, "Test, SONGS.DAT");
  }
}

TEST(DosErrorTest, TheSystemsWordsAreTheCLibrarysEnglishOnes) {
  struct Case {
    int error;
    std::string words;
  };
  for (const Case& c : {Case{ENOSPC, "No space left on device"}, Case{EIO, "Input/output error"},
                        Case{EACCES, "Permission denied"}, Case{EROFS, "Read-only file system"},
                        Case{EDQUOT, "Disk quota exceeded"}}) {
    EXPECT_EQ(SystemErrorText(c.error), c.words);
  }
}

}  // namespace
}  // namespace quav
