// The history through the real `quavsongs serve`: each kind of web write
// taken back by POST /api/undo and put back by POST /api/redo byte for
// byte, the If-Match rules of both, the listing and one change shown.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/cli/quavsongs_run.h"
#include "tests/support/files.h"
#include "tests/web/served_editor.h"
#include "web/json_body.h"

namespace quav::test {
namespace {

std::string Member(const std::string& json, const std::string& key) {
  const JsonParse parsed = ParseJsonObject(json);
  if (!parsed.object) return "(not an object: " + parsed.error + ")";
  const JsonValue* value = parsed.object->Find(key);
  return value ? value->text : "(no " + key + ")";
}

std::string Quoted(const std::string& tag) { return "\"" + tag + "\""; }

class HistoryApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes(dir_ / "in.csv",
                   "level,title,clue,lyrics\r\n1,Paper Boats,folded,float\r\n"
                   "2,Lighthouse Cat,ginger,lamp\r\n3,Third,c,l\r\n");
    // A SONGS.DAT from before the history was kept, as in a game folder
    // that had one: the history begins empty, with the file as it is.
    ASSERT_EQ(RunQuavsongs(dir_.Path(), {"history", "--off"}).status, 0);
    ASSERT_EQ(RunQuavsongs(dir_.Path(), {"import", "--mark", "4242", "in.csv"}).status, 0);
    ASSERT_EQ(RunQuavsongs(dir_.Path(), {"history", "--on"}).status, 0);
    server_ = std::make_unique<ServedEditor>(dir_.Path());
  }
  std::string File() const { return ReadFileBytes(dir_ / "SONGS.DAT"); }
  std::string FileTag() const { return server_->Api("GET", "/api/songs").Header("etag"); }
  // The number of the newest change the history lists.
  std::string NewestId() const {
    const std::string list = server_->Api("GET", "/api/history?n=1").body;
    const std::size_t at = list.find("\"id\":");
    if (at == std::string::npos) return "(none in " + list + ")";
    const std::size_t digits = at + 5;
    return list.substr(digits, list.find_first_not_of("0123456789", digits) - digits);
  }
  std::string SongTag(int number) const {
    return Quoted(Member(server_->Api("GET", "/api/songs/" + std::to_string(number)).body, "tag"));
  }

  TempDir dir_;
  std::unique_ptr<ServedEditor> server_;
};

TEST_F(HistoryApiTest, EveryWebWriteIsUndoneAndRedoneByteForByte) {
  struct Write {
    const char* name;
    std::function<Reply()> send;
  };
  const std::vector<Write> writes = {
      {"PUT",
       [&] {
         return server_->Json("PUT", "/api/songs/2",
                              "{\"level\":4,\"title\":\"Harbour Cat\",\"clue\":\"c\","
                              "\"lyrics\":\"l\"}",
                              SongTag(2));
       }},
      {"POST",
       [&] {
         return server_->Json("POST", "/api/songs",
                              "{\"level\":2,\"title\":\"Added\",\"clue\":\"\","
                              "\"lyrics\":\"\"}");
       }},
      {"DELETE",
       [&] {
         return server_->Api("DELETE", "/api/songs/1", {{"If-Match", SongTag(1)}});
       }},
      {"move",
       [&] { return server_->Json("POST", "/api/songs/1/move", "{\"to\":3}", SongTag(1)); }},
  };
  for (const Write& write : writes) {
    SCOPED_TRACE(write.name);
    const std::string before = File();
    const Reply done = write.send();
    ASSERT_LT(done.status, 300) << done.body;
    const std::string after = File();
    ASSERT_NE(after, before);
    const Reply undo = server_->Api("POST", "/api/undo", {{"If-Match", FileTag()}});
    ASSERT_EQ(undo.status, 200) << undo.body;
    EXPECT_TRUE(File() == before);
    EXPECT_EQ(undo.Header("etag"), FileTag());
    EXPECT_NE(undo.body.find("\"by\":\"web undo\""), std::string::npos) << undo.body;
    const Reply redo = server_->Api("POST", "/api/redo", {{"If-Match", FileTag()}});
    ASSERT_EQ(redo.status, 200) << redo.body;
    EXPECT_TRUE(File() == after);
  }
}

// Every write's answer names the file as that write left it ("file", also
// the ETag where the answer is no song) and its history entry, so a client
// that takes back "its" change sends that tag: a change another front end
// made in between is then refused (412), never undone in its place.
TEST_F(HistoryApiTest, AWritesOwnFileTagUndoesItOnlyWhileNothingCameAfter) {
  struct Write {
    const char* name;
    std::function<Reply()> send;
    bool songAnswer;  // the answer is the song, whose tag the ETag is
  };
  const std::vector<Write> writes = {
      {"PUT",
       [&] {
         return server_->Json("PUT", "/api/songs/2", "{\"level\":4,\"title\":\"Harbour Cat\"}",
                              SongTag(2));
       },
       true},
      {"POST",
       [&] { return server_->Json("POST", "/api/songs", "{\"level\":2,\"title\":\"Added\"}"); },
       true},
      {"DELETE",
       [&] {
         return server_->Api("DELETE", "/api/songs/1", {{"If-Match", SongTag(1)}});
       },
       false},
      {"move", [&] { return server_->Json("POST", "/api/songs/1/move", "{\"to\":2}", SongTag(1)); },
       true},
      {"import",
       [&] {
         return server_->Api("POST", "/api/import?mode=append", {{"Content-Type", "text/csv"}},
                             "level,title\r\n1,Imported\r\n");
       },
       false},
      {"undo",
       [&] {
         return server_->Api("POST", "/api/undo", {{"If-Match", FileTag()}});
       },
       false},
  };
  for (const Write& write : writes) {
    SCOPED_TRACE(write.name);
    const Reply done = write.send();
    ASSERT_LT(done.status, 300) << done.body;
    const std::string file = Member(done.body, "file");
    EXPECT_EQ(Quoted(file), FileTag()) << done.body;
    if (!write.songAnswer) {
      EXPECT_EQ(done.Header("etag"), Quoted(file));
    }
    if (write.name != std::string("undo")) {
      EXPECT_EQ(Member(done.body, "entry"), NewestId());
    }
    // Another front end changes a song, then "Undo" of the write comes.
    const std::string title = std::string("From the Shell after ") + write.name;
    ASSERT_EQ(RunQuavsongs(dir_.Path(), {"set", "3", "--title", title}).status, 0);
    const std::string later = File();
    const Reply refused = server_->Api("POST", "/api/undo", {{"If-Match", Quoted(file)}});
    EXPECT_EQ(refused.status, 412) << refused.body;
    EXPECT_TRUE(File() == later);
    const std::string list = server_->Api("GET", "/api/history?n=1").body;
    EXPECT_NE(list.find(title), std::string::npos) << list;
    EXPECT_EQ(list.find("\"undone\":true"), std::string::npos) << list;
  }
}

TEST(HistoryApiMadeFileTest, TheWriteThatMadeSongsDatIsNotUndoneAndTheReasonSaysSo) {
  TempDir dir;
  ServedEditor server(dir.Path(), {"--mark", "4242"});
  const Reply added = server.Json("POST", "/api/songs", "{\"level\":1,\"title\":\"First\"}");
  ASSERT_EQ(added.status, 201) << added.body;
  const std::string file = ReadFileBytes(dir / "SONGS.DAT");
  const Reply undo =
      server.Api("POST", "/api/undo", {{"If-Match", Quoted(Member(added.body, "file"))}});
  EXPECT_EQ(undo.status, 409);
  EXPECT_EQ(Member(undo.body, "error"),
            "change 1 made SONGS.DAT: there was no file before it to go back to; nothing undone");
  EXPECT_TRUE(ReadFileBytes(dir / "SONGS.DAT") == file);
}

TEST_F(HistoryApiTest, UndoAndRedoNeedTheFileTagAndSayWhyThereIsNothingToDo) {
  const std::string file = File();
  EXPECT_EQ(server_->Api("POST", "/api/undo").status, 428);
  EXPECT_EQ(server_->Api("POST", "/api/undo", {{"If-Match", "\"0123456789abcdef\""}}).status, 412);
  const Reply nothing = server_->Api("POST", "/api/undo", {{"If-Match", FileTag()}});
  EXPECT_EQ(nothing.status, 409);
  EXPECT_NE(nothing.body.find("nothing to undo"), std::string::npos) << nothing.body;
  EXPECT_EQ(server_->Api("POST", "/api/redo", {{"If-Match", FileTag()}}).status, 409);
  EXPECT_TRUE(File() == file);
  // A change the history never saw: refused with the reason, nothing written.
  ASSERT_EQ(server_->Api("DELETE", "/api/songs/3", {{"If-Match", SongTag(3)}}).status, 200);
  std::string byHand = File();
  byHand[401 + 1] = 'Z';  // the first song's clue, as another program might write it
  WriteFileBytes(dir_ / "SONGS.DAT", byHand);
  const Reply unknown = server_->Api("POST", "/api/undo", {{"If-Match", FileTag()}});
  EXPECT_EQ(unknown.status, 409);
  EXPECT_NE(unknown.body.find("not the file the history knows"), std::string::npos) << unknown.body;
  EXPECT_TRUE(File() == byHand);
  EXPECT_EQ(server_->Api("GET", "/api/undo").status, 405);
}

TEST_F(HistoryApiTest, ListsTheChangesAndShowsOneBeforeAndAfter) {
  ASSERT_EQ(server_
                ->Json("PUT", "/api/songs/2",
                       "{\"level\":2,\"title\":\"Harbour Cat\",\"clue\":\"ginger\","
                       "\"lyrics\":\"lamp\"}",
                       SongTag(2))
                .status,
            200);
  ASSERT_EQ(RunQuavsongs(dir_.Path(), {"delete", "1"}).status, 0);  // another front end
  const Reply list = server_->Api("GET", "/api/history?n=5");
  ASSERT_EQ(list.status, 200) << list.body;
  EXPECT_EQ(list.body.rfind("{\"recording\":true,\"changes\":[{\"id\":2,", 0), 0u) << list.body;
  EXPECT_NE(list.body.find("},{\"id\":1,"), std::string::npos) << list.body;
  EXPECT_EQ(server_->Api("GET", "/api/history?n=0").status, 400);
  const Reply one = server_->Api("GET", "/api/history/1");
  ASSERT_EQ(one.status, 200) << one.body;
  EXPECT_NE(one.body.find("\"songs\":[{\"kind\":\"changed\",\"before\":{\"number\":2,\"level\":2,"
                          "\"title\":\"Lighthouse Cat\""),
            std::string::npos)
      << one.body;
  EXPECT_NE(one.body.find("\"after\":{\"number\":2,\"level\":2,\"title\":\"Harbour Cat\""),
            std::string::npos)
      << one.body;
  EXPECT_EQ(server_->Api("GET", "/api/history/99").status, 404);
  // Turned off, what was recorded is still listed, and the list says so.
  ASSERT_EQ(RunQuavsongs(dir_.Path(), {"history", "--off"}).status, 0);
  const Reply off = server_->Api("GET", "/api/history");
  EXPECT_EQ(off.body.rfind("{\"recording\":false,\"changes\":[{\"id\":2,", 0), 0u) << off.body;
}

}  // namespace
}  // namespace quav::test
