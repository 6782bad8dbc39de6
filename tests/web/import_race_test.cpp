// An import through the web route while another program changes SONGS.DAT:
// a real `quavsongs add` runs at the moment the import has checked the file
// and is reading its input, before it takes the lock to write. A replace
// that names the file as it was read must then be refused, and an append
// must keep the song that was added.

#include <fcntl.h>

#include <string>

#include <gtest/gtest.h>

#include "songfile/song_file_contents.h"
#include "tests/cli/quavsongs_run.h"
#include "tests/support/forwarding_file_system.h"
#include "tests/support/in_temp_dir.h"
#include "web/song_json.h"
#include "web/song_routes.h"

namespace quav::test {
namespace {

// Adds a song through the real quavsongs as the import goes to take the lock
// to write: after it has looked at SONGS.DAT, made its staging file and read
// its input.
class AddWhileImporting final : public ForwardingFileSystem {
 public:
  explicit AddWhileImporting(const std::filesystem::path& dir)
      : ForwardingFileSystem(SystemFiles()), dir_(dir) {}

  int Open(const std::string& path, int flags, mode_t mode) override {
    if (IsStaging(path, flags)) staged_ = true;
    return ForwardingFileSystem::Open(path, flags, mode);
  }
  int Lock(int fd) override {
    if (staged_ && !added_) {
      added_ = true;
      addStatus_ = RunQuavsongs(dir_, {"add", "--level", "2", "--title", "Added Meanwhile"}).status;
    }
    return ForwardingFileSystem::Lock(fd);
  }
  bool Added() const { return added_ && addStatus_ == 0; }

 private:
  // The new file made without a name, or the staging file beside it.
  static bool IsStaging(const std::string& path, int flags) {
#ifdef O_TMPFILE
    if ((flags & O_TMPFILE) == O_TMPFILE) return true;
#else
    (void)flags;
#endif
    return path.find(".quavsongs-import-") != std::string::npos;
  }

  std::filesystem::path dir_;
  bool staged_ = false;
  bool added_ = false;
  int addStatus_ = -1;
};

class ImportRaceTest : public InTempDir {
 protected:
  void SetUp() override {
    WriteFileBytes(dir_ / "in.csv", "level,title\r\n1,First\r\n2,Second\r\n3,Third\r\n");
    ASSERT_EQ(RunQuavsongs(dir_.Path(), {"import", "--mark", "4242", "in.csv"}).status, 0);
  }

  HttpResponse Import(FileSystem& files, const std::string& mode, const std::string& ifMatch) {
    HttpRequest request(http::verb::post, "/api/import?mode=" + mode, 11);
    request.set(http::field::content_type, "application/x-ndjson");
    if (!ifMatch.empty()) request.set(http::field::if_match, ifMatch);
    request.body() = "{\"level\":4,\"title\":\"New A\"}\n{\"level\":5,\"title\":\"New B\"}\n";
    const EditorContext context{files, "token", ServedNames("127.0.0.1", 0), std::nullopt};
    return AnswerSongApi(context, request, ParseTarget(AsView(request.target())));
  }

  std::string Titles() {
    const RunResult run = RunQuavsongs(dir_.Path(), {"export", "--format", "csv"});
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  }
};

TEST_F(ImportRaceTest, ReplaceNamingTheFileAsReadIsRefusedWhenASongIsAddedMeanwhile) {
  const SongTag read = ReadSongFile(SystemFiles(), "SONGS.DAT").fileTag;
  AddWhileImporting files(dir_.Path());
  const HttpResponse answer = Import(files, "replace", QuotedTag(read));
  ASSERT_TRUE(files.Added());
  EXPECT_EQ(answer.result_int(), 412) << answer.body();
  EXPECT_EQ(Titles(),
            "number,level,title,clue,lyrics\r\n1,1,First,,\r\n2,2,Second,,\r\n3,3,Third,,\r\n"
            "4,2,Added Meanwhile,,\r\n");
}

TEST_F(ImportRaceTest, AppendKeepsTheSongAddedMeanwhileAndCountsItsOwn) {
  AddWhileImporting files(dir_.Path());
  const HttpResponse answer = Import(files, "append", "");
  ASSERT_TRUE(files.Added());
  ASSERT_EQ(answer.result_int(), 200) << answer.body();
  EXPECT_EQ(answer.body().substr(0, answer.body().find(",\"file\"")),
            "{\"imported\":2,\"count\":6");
  EXPECT_EQ(Titles(),
            "number,level,title,clue,lyrics\r\n1,1,First,,\r\n2,2,Second,,\r\n3,3,Third,,\r\n"
            "4,2,Added Meanwhile,,\r\n5,4,New A,,\r\n6,5,New B,,\r\n");
}

}  // namespace
}  // namespace quav::test
