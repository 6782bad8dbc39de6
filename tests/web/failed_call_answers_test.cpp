// A failed file operation as the web editor answers it: the system's words
// for its errno, 507 when the disk has no room (retrying will not help until
// space is freed) and 500 for the rest; SONGS.DAT as it was, and the next
// request served. In-process through the fault-injecting file system, and
// one failure the real server meets on a real socket.

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/faulty_file_system.h"
#include "tests/support/files.h"
#include "tests/support/in_temp_dir.h"
#include "tests/support/song_fixtures.h"
#include "tests/web/served_editor.h"
#include "web/request_handler.h"

namespace quav::test {
namespace {

constexpr std::uint16_t kPort = 8437;
const std::string kToken(64, 'a');
const std::string kHost = "127.0.0.1:8437";

class FailedCallAnswersTest : public InTempDir {
 protected:
  FailedCallAnswersTest()
      : files_(SystemFiles()),
        context_{files_, kToken, ServedNames("127.0.0.1", kPort), std::nullopt},
        songs_(MakeSongFile(4242, {{'1', "One"}, {'2', "Two"}})) {
    WriteFileBytes("SONGS.DAT", songs_);
  }

  HttpResponse Send(http::verb method, const std::string& target, const std::string& contentType,
                    std::string body) const {
    HttpRequest request(method, target, 11);
    request.set(http::field::host, kHost);
    request.set(http::field::authorization, "Bearer " + kToken);
    if (!contentType.empty()) request.set(http::field::content_type, contentType);
    request.body() = std::move(body);
    request.prepare_payload();
    return HandleRequest(context_, request);
  }

  FaultyFileSystem files_;
  EditorContext context_;
  std::string songs_;
};

TEST_F(FailedCallAnswersTest, AFailedCallIsAnsweredInTheSystemsWords) {
  struct Case {
    http::verb method;
    std::string target;
    std::string contentType;
    std::string body;
    FileCall call;
    int error;
    int status;
    std::string message;
    bool fileKept = true;  // false: the append was written; its sync is what failed
  };
  const std::string json = "application/json";
  const std::string lines = "application/x-ndjson";
  const std::string song = "{\"level\":3,\"title\":\"Three\"}";
  const Case cases[] = {
      {http::verb::post, "/api/songs", json, song, FileCall::kWrite, ENOSPC, 507,
       "quavsongs: SONGS.DAT: No space left on device"},
      {http::verb::post, "/api/songs", json, song, FileCall::kWrite, EDQUOT, 507,
       "quavsongs: SONGS.DAT: Disk quota exceeded"},
      {http::verb::post, "/api/songs", json, song, FileCall::kWrite, EIO, 500,
       "quavsongs: SONGS.DAT: Input/output error"},
      {http::verb::post, "/api/songs", json, song, FileCall::kFsync, EIO, 500,
       "quavsongs: SONGS.DAT: Input/output error", false},
      {http::verb::post, "/api/import?mode=append", lines, song + "\n", FileCall::kWrite, ENOSPC,
       507, "quavsongs: songs.Tmp: No space left on device"},
      {http::verb::get, "/api/songs", "", "", FileCall::kRead, EIO, 500,
       "quavsongs: SONGS.DAT: Input/output error"},
      {http::verb::get, "/api/songs/1", "", "", FileCall::kOpen, EMFILE, 500,
       "quavsongs: SONGS.DAT: Too many open files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target + " " + FileCallName(c.call) + " " + std::to_string(c.error));
    WriteFileBytes("SONGS.DAT", songs_);
    files_.ClearFaults();
    files_.ResetCounts();
    files_.FailCall(c.call, 1, c.error);
    const HttpResponse answer = Send(c.method, c.target, c.contentType, c.body);
    EXPECT_TRUE(files_.Injected());
    EXPECT_EQ(answer.result_int(), c.status);
    EXPECT_EQ(answer.body(), "{\"error\":\"" + c.message + "\"}");
    if (c.fileKept) {
      EXPECT_TRUE(ReadFileBytes("SONGS.DAT") == songs_);
    }
    files_.ClearFaults();
    EXPECT_EQ(Send(http::verb::get, "/api/songs", "", "").result_int(), 200);
  }
}

// The real server, a directory where SONGS.DAT should be: every request
// says so, and the server goes on answering.
TEST(FailedCallAnswersOnASocketTest, ADirectoryInPlaceOfTheSongFileIsSaidAsSuch) {
  TempDir dir;
  std::filesystem::create_directory(dir / "SONGS.DAT");
  ServedEditor server(dir.Path());
  for (int i = 0; i < 2; ++i) {
    const Reply reply = server.Api("GET", "/api/songs");
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.body, "{\"error\":\"quavsongs: SONGS.DAT: Is a directory\"}");
  }
}

}  // namespace
}  // namespace quav::test
