/*
 * Checks the two lookups that let DOS-style names match files whatever their case. FindFirstEntry
 * answers with the upper-cased name and filters by an entry-kind mask, while ResolveEntryName
 * answers with the spelling on disk, which is what opening the file needs. Two tests keep names
 * differing only in case side by side, so they need a case-sensitive file system.
 */
#include "platform/files/directory_search.h"

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/in_temp_dir.h"

namespace quav::test {
namespace {

class DirectorySearchTest : public InTempDir {};

TEST_F(DirectorySearchTest, FindsAnyCaseAndReportsTheNameUpperCased) {
  WriteFileBytes("songs.dat", "x");
  for (const char* name : {"SONGS.DAT", "Songs.dat", "songs.dat"}) {
    EXPECT_EQ(FindFirstEntry(SystemFiles(), name, kAnyEntryKind), "SONGS.DAT") << name;
  }
  // Names are compared literally: wildcards are not expanded, a trailing blank counts, and a path
  // or an empty name finds nothing.
  for (const char* name :
       {"SONGS.DA", "SONGS.DAT ", "S*.DAT", "SONGS.?AT", "*", "./songs.dat", "", "."}) {
    EXPECT_EQ(FindFirstEntry(SystemFiles(), name, kAnyEntryKind), std::nullopt) << name;
  }
}

TEST_F(DirectorySearchTest, DirectoriesCountOnlyWhenTheMaskAdmitsThem) {
  std::filesystem::create_directory("Data");
  EXPECT_EQ(FindFirstEntry(SystemFiles(), "DATA", kAnyEntryKind), "DATA");
  // A mask of 0 leaves directories out; 0x10 admits them.
  EXPECT_EQ(FindFirstEntry(SystemFiles(), "DATA", 0x00), std::nullopt);
  EXPECT_EQ(FindFirstEntry(SystemFiles(), "DATA", 0x10), "DATA");
  // A file of the same name in another case is what a file search finds.
  WriteFileBytes("DATA", "x");
  EXPECT_EQ(FindFirstEntry(SystemFiles(), "Data", 0x00), "DATA");  // exact, but a directory
}

TEST_F(DirectorySearchTest, ResolvesToTheOnDiskSpellingExactFirst) {
  WriteFileBytes("songs.dat", "lower");
  EXPECT_EQ(ResolveEntryName(SystemFiles(), "SONGS.DAT"), "songs.dat");
  WriteFileBytes("SONGS.DAT", "upper");
  // With both spellings present, each exact request gets its own file.
  EXPECT_EQ(ResolveEntryName(SystemFiles(), "SONGS.DAT"), "SONGS.DAT");
  EXPECT_EQ(ResolveEntryName(SystemFiles(), "songs.dat"), "songs.dat");
  // Neither spelled so: the same one every time, whatever the listing order.
  EXPECT_EQ(ResolveEntryName(SystemFiles(), "Songs.dat"), "SONGS.DAT");
  EXPECT_EQ(ResolveEntryName(SystemFiles(), "other.dat"), std::nullopt);
  EXPECT_EQ(ResolveEntryName(SystemFiles(), "./songs.dat"), std::nullopt);
}

}  // namespace
}  // namespace quav::test
