// The Debian package this build makes (the package_deb_build test makes it
// first, with CPack): its control fields, its files, and both programs run
// from a root it is unpacked into with dpkg-deb -x.

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/pty_session.h"
#include "tests/support/system_command.h"

namespace quav::test {
namespace {

const std::string kMaintainer = "Quavrel tools team <tools@quavrel.invalid>";
const std::string kSummary = "maintain SONGS.DAT, the song file of the Quavrel music quiz game";

// Strips every trailing CR and LF, so "amd64\n" gives "amd64"; line breaks inside the text stay,
// which the check of the multi-line Description needs.
std::string Chomped(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// A file installed compressed, as gzip gives it back.
std::string Uncompressed(const std::filesystem::path& path) {
  const CommandResult unzipped = RunCommand({"gzip", "-dc", path.string()});
  // A function that returns a value cannot use ASSERT, which returns without one, so a failed gzip
  // is recorded here and the caller goes on to compare whatever came out.
  EXPECT_EQ(unzipped.status, 0) << "gzip -dc " << path << ": " << unzipped.err;
  return unzipped.out;
}

std::string Source(const std::string& path) {
  return ReadFileBytes(std::filesystem::path(QUAVEDIT_SOURCE_DIR) / path);
}

class PackageTest : public ::testing::Test {
 protected:
  // gtest runs this before each test and skips the test body if an ASSERT here fails. The order
  // matters: the architecture is part of the package's file name, and the file must exist before
  // it can be unpacked.
  void SetUp() override {
    const CommandResult arch = RunCommand({"dpkg", "--print-architecture"});
    ASSERT_EQ(arch.status, 0) << "dpkg --print-architecture: " << arch.err;
    // dpkg ends its answer with a newline, which would otherwise end up inside the file name built
    // below.
    architecture_ = Chomped(arch.out);
    // Debian's own name for it: package, version and architecture.
    deb_ = std::filesystem::path(QUAVEDIT_PACKAGE_DIR) /
           ("quavedit_" + std::string(QUAVEDIT_VERSION) + "_" + architecture_ + ".deb");
    ASSERT_TRUE(std::filesystem::is_regular_file(deb_)) << deb_ << " was not made";
    // Extraction alone needs no root rights and runs no maintainer scripts, so the system's own
    // packages are left as they are.
    const CommandResult unpacked =
        RunCommand({"dpkg-deb", "-x", deb_.string(), root_.Path().string()});
    ASSERT_EQ(unpacked.status, 0) << "dpkg-deb -x: " << unpacked.err;
  }

  std::string Field(const std::string& name) {
    const CommandResult field = RunCommand({"dpkg-deb", "-f", deb_.string(), name});
    EXPECT_EQ(field.status, 0) << "dpkg-deb -f " << name << ": " << field.err;
    return Chomped(field.out);
  }

  // The path must be relative: joining an absolute one such as /usr/bin/quavedit would drop the
  // root and name the host's own file.
  std::filesystem::path Installed(const std::string& path) const { return root_.Path() / path; }

  std::string architecture_;
  std::filesystem::path deb_;
  // gtest makes a new fixture object for each test, so each one unpacks into a directory of its
  // own.
  TempDir root_;
};

TEST_F(PackageTest, ControlFieldsNameTheVersionMaintainerAndLibraries) {
  EXPECT_EQ(Field("Package"), "quavedit");
  EXPECT_EQ(Field("Version"), QUAVEDIT_VERSION);
  EXPECT_EQ(Field("Architecture"), architecture_);
  EXPECT_EQ(Field("Maintainer"), kMaintainer);
  EXPECT_EQ(Field("Section"), "utils");
  EXPECT_EQ(Field("Priority"), "optional");
  // A summary line, then the long description indented by one blank.
  const std::string description = Field("Description");
  const std::size_t firstEnd = description.find('\n');
  // Has to be fatal, since substr with npos as its start would throw.
  ASSERT_NE(firstEnd, std::string::npos) << "no long description: " << description;
  EXPECT_EQ(description.substr(0, firstEnd), kSummary);
  EXPECT_EQ(description.substr(firstEnd),
            "\n quavedit adds, lists, prints and deletes songs in SONGS.DAT from a menu"
            "\n at a terminal. quavsongs exports the songs to CSV or JSON Lines, imports"
            "\n them back, checks and repairs a damaged song file, changes one song at a"
            "\n time, and serves a web editor of the songs to a browser on this machine"
            "\n (quavsongs serve). All of them take the same lock and replace the file"
            "\n safely.");
  // Worked out by dpkg-shlibdeps from what the programs link, with versions.
  const std::string depends = Field("Depends");
  // Only the start of the relation is matched, because the version after it depends on the
  // libraries of the machine that builds.
  EXPECT_NE(depends.find("libc6 (>= "), std::string::npos) << depends;
  EXPECT_NE(depends.find("libstdc++6 (>= "), std::string::npos) << depends;
}

TEST_F(PackageTest, HoldsTheProgramsManualPagesAndReadme) {
  struct stat info {};
  ASSERT_EQ(stat(Installed("usr/bin/quavedit").c_str(), &info), 0);
  // The mode is printed in octal on failure; 100755 passes, while 100750 fails for lack of execute
  // permission for others.
  EXPECT_TRUE(S_ISREG(info.st_mode) && (info.st_mode & S_IXOTH)) << std::oct << info.st_mode;
  ASSERT_EQ(stat(Installed("usr/bin/quavsongs").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode) && (info.st_mode & S_IXOTH)) << std::oct << info.st_mode;
  // The pages of the source tree, compressed, and carrying the version.
  const std::string editPage = Uncompressed(Installed("usr/share/man/man1/quavedit.1.gz"));
  EXPECT_EQ(editPage, Source("man/quavedit.1"));
  // Equality with the source page would also hold if both named an old version, so the title line
  // is checked against the build's version separately.
  EXPECT_EQ(
      editPage.substr(0, editPage.find('\n')),
      ".TH QUAVEDIT 1 2026 \"quavedit " + std::string(QUAVEDIT_VERSION) + "\" \"User Commands\"");
  const std::string songsPage = Uncompressed(Installed("usr/share/man/man1/quavsongs.1.gz"));
  EXPECT_EQ(songsPage, Source("man/quavsongs.1"));
  EXPECT_EQ(
      songsPage.substr(0, songsPage.find('\n')),
      ".TH QUAVSONGS 1 2026 \"quavsongs " + std::string(QUAVEDIT_VERSION) + "\" \"User Commands\"");
  EXPECT_EQ(ReadFileBytes(Installed("usr/share/doc/quavedit/README.md")), Source("README.md"));
  EXPECT_EQ(ReadFileBytes(Installed("usr/share/doc/quavedit/copyright")),
            Source("packaging/copyright"));
  // The changelog's newest entry is this version.
  const std::string changelog = Uncompressed(Installed("usr/share/doc/quavedit/changelog.gz"));
  EXPECT_EQ(changelog, Source("packaging/changelog"));
  EXPECT_EQ(changelog.substr(0, changelog.find('\n')),
            "quavedit (" + std::string(QUAVEDIT_VERSION) + ") unstable; urgency=medium");
}

TEST_F(PackageTest, UnpackedQuavsongsPrintsTheProjectVersion) {
  const CommandResult version = RunCommand({Installed("usr/bin/quavsongs").string(), "--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "quavsongs " + std::string(QUAVEDIT_VERSION) + "\n");
  EXPECT_EQ(version.err, "");
}

TEST_F(PackageTest, UnpackedQuavEditShowsTheMenuAndExitsOnKey4) {
  TempDir work;
  WriteConfig(work.Path(), 4242);
  PtyOptions options;
  options.program = Installed("usr/bin/quavedit").string();
  options.env["PATH"] = "/usr/bin:/bin";
  options.env["HOME"] = work.Path().string();
  PtySession session(work.Path(), {"QUAV.CFG"}, options);
  // This is the menu's last line, so once it is there the whole menu has been drawn and the key
  // cannot come too early.
  ASSERT_TRUE(session.WaitFor("4. Exit Program.\r\n")) << session.Output();
  session.Send("4");
  EXPECT_EQ(session.WaitExit(), 0);
  // Exact equality shows that the key is not echoed and nothing is printed on the way out.
  EXPECT_EQ(session.Output(), kMenu);
  EXPECT_FALSE(std::filesystem::exists(work / "SONGS.DAT"));
}

}  // namespace
}  // namespace quav::test
