// Windows's DLLs that quavsongs and quavedit load only when a run needs them
// come from System32 alone: a DLL of the same name in the game folder (the
// current directory, or beside the program) is never loaded in its place.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/files/windows/system_library.h"
#include "tests/support/in_temp_dir.h"

namespace quav {
namespace {

using SystemLibraryTest = test::InTempDir;

TEST_F(SystemLibraryTest, LoadsEachDllTheProgramsLoadLater) {
  for (const char* dll :
       {"ws2_32.dll", "mswsock.dll", "winspool.drv", "bcrypt.dll", "advapi32.dll"}) {
    EXPECT_TRUE(LoadSystemLibrary(dll)) << dll;
    EXPECT_NE(GetModuleHandleA(dll), nullptr) << dll;
  }
}

TEST_F(SystemLibraryTest, ADllOfThatNameInTheCurrentFolderIsNotLoaded) {
  // A loadable image under a name System32 does not have: this test program.
  wchar_t self[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  std::filesystem::copy_file(self, "quav_planted.dll");
  EXPECT_FALSE(LoadSystemLibrary("quav_planted.dll"));
  EXPECT_EQ(GetModuleHandleA("quav_planted.dll"), nullptr);
  // The usual search order would have taken it from here.
  const HMODULE planted = LoadLibraryW(L"quav_planted.dll");
  EXPECT_NE(planted, nullptr);
  if (planted != nullptr) FreeLibrary(planted);
}

}  // namespace
}  // namespace quav
