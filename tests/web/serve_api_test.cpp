// The web API through the real `quavsongs serve` on a real socket: every
// request of docs/web-api.md, its errors, and SONGS.DAT afterwards compared
// byte for byte with what `quavsongs import` makes of the same songs.

#include <signal.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interchange/json_writer.h"
#include "songfile/song_file_contents.h"
#include "tests/cli/quavsongs_run.h"
#include "tests/support/files.h"
#include "tests/support/pty_session.h"
#include "tests/web/served_editor.h"
#include "web/json_body.h"
#include "web/song_json.h"

namespace quav::test {
namespace {

// Runs a server process in a new directory for each test, talks to it over a socket and judges it
// by its replies and by the bytes left on disk. Expected files are not written by hand:
// ImportedFile turns a list of songs into CSV and lets the command line import it, so a test
// changes a copy of kSongs as the request should have and compares the two files. Changes to a
// stored song need its tag in If-Match, so these tests fetch the tag first and then send the
// change. The last tests start servers of their own, for a start that fails and for a directory
// without songs.
constexpr const char* kMark = "4242";

// Texts are UTF-8. They go into CSV and JSON as they stand, so they must hold no comma, quote,
// backslash or line break.
struct Song {
  int level;
  std::string title, clue, lyrics;
};

// Writes the columns in a fixed order without quoting. A comma in a title would move the fields
// after it one column on and make the expected file wrong.
std::string Csv(const std::vector<Song>& songs) {
  std::string text = "level,title,clue,lyrics\r\n";
  for (const Song& song : songs) {
    text += std::to_string(song.level) + "," + song.title + "," + song.clue + "," + song.lyrics +
            "\r\n";
  }
  return text;
}

// Builds the JSON without escaping anything; letters outside ASCII go through as UTF-8 bytes.
std::string BodyOf(const Song& song) {
  return "{\"level\":" + std::to_string(song.level) + ",\"title\":\"" + song.title +
         "\",\"clue\":\"" + song.clue + "\",\"lyrics\":\"" + song.lyrics + "\"}";
}

// The tests lean on details of this list. No song has level 4, so a count of 0 can be checked; the
// last song has number 4 but level 5, so the two cannot be mixed up; and the third has accented
// letters that CP437 can hold, in all three texts.
const std::vector<Song> kSongs = {
    {1, "Paper Boats", "folded news", "float them down"},
    {2, "Lighthouse Cat", "a ginger cat", "round the lamp"},
    {3, "Caf\xC3\xA9 Song", "\xC3\x84rger", "se\xC3\xB1or"},
    {5, "Bonus Round", "last one", "all together now"},
};

// SONGS.DAT as `quavsongs import --mark` makes it from these songs.
std::string ImportedFile(const std::vector<Song>& songs) {
  // A directory of its own, so that the import makes a new file and does not add to one that is
  // there.
  TempDir dir;
  WriteFileBytes(dir / "in.csv", Csv(songs));
  const RunResult run = RunQuavsongs(dir.Path(), {"import", "--mark", kMark, "in.csv"});
  EXPECT_EQ(run.status, 0) << run.err;
  return ReadFileBytes(dir / "SONGS.DAT");
}

// Gives the text of one member, a string without its quotes. If the JSON does not parse or the key
// is missing it returns a remark in brackets, so that a failed comparison prints the reason.
std::string Member(const std::string& json, const std::string& key) {
  const JsonParse parsed = ParseJsonObject(json);
  if (!parsed.object) return "(not an object: " + parsed.error + ")";
  const JsonValue* value = parsed.object->Find(key);
  return value ? value->text : "(no " + key + ")";
}

// ETag and If-Match carry the tag inside double quotes, while the JSON member gives it without
// them.
std::string Quoted(const std::string& tag) { return "\"" + tag + "\""; }

class ServeApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Written before the server starts, so the first request already finds four songs.
    WriteFileBytes(dir_ / "SONGS.DAT", ImportedFile(kSongs));
    server_ = std::make_unique<ServedEditor>(dir_.Path());
  }
  // Reads the disk each time and does not ask the server, so it shows what was really stored.
  std::string File() const { return ReadFileBytes(dir_ / "SONGS.DAT"); }
  // Asks the server for the tag the song has at this moment, quoted ready for If-Match. Call it
  // before the change under test; a tag fetched afterwards would name the new contents.
  std::string TagOf(int number) const {
    return Quoted(Member(server_->Api("GET", "/api/songs/" + std::to_string(number)).body, "tag"));
  }

  // Declared before the server so that it is destroyed after it: members go in reverse order, and
  // the server must not outlive its directory.
  TempDir dir_;
  std::unique_ptr<ServedEditor> server_;
};

// The token stands after the # of the address, a part that browsers keep to themselves and do not
// send in a request.
TEST_F(ServeApiTest, PrintsOneLoopbackAddressWithAFreshTokenOfThirtyTwoBytes) {
  EXPECT_EQ(server_->Address(),
            "http://127.0.0.1:" + std::to_string(server_->Port()) + "/#t=" + server_->Token());
  // 32 bytes written as two hex digits each make 64 characters.
  EXPECT_EQ(server_->Token().size(), 64u);
  EXPECT_EQ(server_->Token().find_first_not_of("0123456789abcdef"), std::string::npos);
  // A second server on the same directory while the first still runs; each has to make a token of
  // its own.
  ServedEditor second(dir_.Path());
  EXPECT_NE(second.Token(), server_->Token());
}

TEST_F(ServeApiTest, ListGivesEverySongWithTheFileTagAndAnswers304WhenUnchanged) {
  const Reply list = server_->Api("GET", "/api/songs");
  ASSERT_EQ(list.status, 200) << list.body;
  EXPECT_EQ(list.Header("content-type"), "application/json; charset=utf-8");
  EXPECT_EQ(list.Header("cache-control"), "no-store");
  const std::string etag = list.Header("etag");
  // Sixteen characters of tag and the two quotes around it.
  ASSERT_EQ(etag.size(), 18u);
  // The header value already has its quotes, so it can stand in the JSON as the string it must
  // equal.
  const std::string start = "{\"file\":" + etag + ",\"count\":4,\"songs\":[";
  EXPECT_EQ(list.body.substr(0, start.size()), start);
  EXPECT_NE(
      list.body.find(
          "{\"number\":3,\"level\":3,\"title\":\"Caf\xC3\xA9 Song\",\"clue\":\"\xC3\x84rger\","
          "\"lyrics\":\"se\xC3\xB1or\",\"tag\":"),
      std::string::npos)
      << list.body;

  // The client sends back the tag it has; as the file is unchanged it gets a status and no list.
  const Reply same = server_->Api("GET", "/api/songs", {{"If-None-Match", etag}});
  EXPECT_EQ(same.status, 304);
  EXPECT_EQ(same.body, "");

  // Another program changes the file: the tag changes with it.
  ASSERT_EQ(RunQuavsongs(dir_.Path(), {"import", "-"}, "level,title\r\n2,Added\r\n").status, 0);
  // The tag from before the import no longer fits, so the whole list is sent again, with 4 + 1
  // songs.
  const Reply changed = server_->Api("GET", "/api/songs", {{"If-None-Match", etag}});
  EXPECT_EQ(changed.status, 200);
  EXPECT_NE(changed.Header("etag"), etag);
  EXPECT_NE(changed.body.find("\"count\":5"), std::string::npos);
}

TEST_F(ServeApiTest, SearchIgnoresCaseOfCp437LettersAndLevelFilters) {
  struct Case {
    std::string query;
    std::vector<int> numbers;
  };
  // The numbers are places in the file, not levels: level 5 finds song 4. Text and level must both
  // fit: round is in the lyrics of song 2 and the title of song 4, and level 2 leaves only song 2.
  // A + in the query stands for a space.
  const std::vector<Case> cases = {
      {"?q=LIGHTHOUSE", {2}}, {"?q=%C3%A4RGER", {3}},  // ä finds Ä in a clue
      {"?q=SE%C3%91OR", {3}},                          // Ñ finds ñ in lyrics
      {"?q=caf%C3%89", {3}},                           // É finds é in a title
      {"?q=o", {1, 2, 3, 4}}, {"?q=%E2%82%AC", {}},    // € has no CP437 form: nothing holds it
      {"?level=5", {4}},      {"?q=round&level=2", {2}}, {"?q=nothing+like+it", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const Reply reply = server_->Api("GET", "/api/songs" + c.query);
    ASSERT_EQ(reply.status, 200) << reply.body;
    std::vector<int> numbers;
    // Collects the song numbers in the order of the reply. The text searched for is 10 characters
    // long, so the digits begin at at + 10, and stoi stops at the comma after them.
    for (std::size_t at = reply.body.find("{\"number\":"); at != std::string::npos;
         at = reply.body.find("{\"number\":", at + 1)) {
      numbers.push_back(std::stoi(reply.body.substr(at + 10)));
    }
    EXPECT_EQ(numbers, c.numbers);
  }
  // A level that does not exist is an error, not a search that finds nothing.
  EXPECT_EQ(server_->Api("GET", "/api/songs?level=6").status, 400);
}

TEST_F(ServeApiTest, OneSongWithItsTagAnd404OutsideTheFile) {
  const Reply song = server_->Api("GET", "/api/songs/2");
  ASSERT_EQ(song.status, 200);
  // Compared only up to the tag, whose value is not written out here; the next check ties it to
  // the header.
  EXPECT_EQ(song.body.substr(0, song.body.find(",\"tag\"")),
            "{\"number\":2,\"level\":2,\"title\":\"Lighthouse Cat\",\"clue\":\"a ginger cat\","
            "\"lyrics\":\"round the lamp\"");
  EXPECT_EQ(song.Header("etag"), Quoted(Member(song.body, "tag")));
  // Songs are numbered from 1 to 4 here, so 0 and 5 are just outside. A number must be in its
  // plain form: 02 is not taken for song 2.
  for (const char* outside : {"/api/songs/0", "/api/songs/5", "/api/songs/99999", "/api/songs/x",
                              "/api/songs/-1", "/api/songs/02"}) {
    EXPECT_EQ(server_->Api("GET", outside).status, 404) << outside;
  }
}

TEST_F(ServeApiTest, PutStoresWhatImportStoresAndRefusesAStaleTag) {
  // Fetched before the PUT and used twice: it is right the first time and out of date the second.
  const std::string tag = TagOf(2);
  const Song changed{4, "Lighthouse Dog", "a grey dog", "\xC3\xA9t\xC3\xA9"};
  const Reply put = server_->Json("PUT", "/api/songs/2", BodyOf(changed), tag);
  ASSERT_EQ(put.status, 200) << put.body;
  EXPECT_EQ(Member(put.body, "title"), "Lighthouse Dog");
  EXPECT_NE(put.Header("etag"), tag);
  EXPECT_EQ(put.Header("etag"), Quoted(Member(put.body, "tag")));
  std::vector<Song> expected = kSongs;
  // Song number 2 is at index 1, as the list counts from 0 and the file from 1.
  expected[1] = changed;
  EXPECT_EQ(File(), ImportedFile(expected));

  // The old tag names bytes that are gone: 412 with the song as it is now.
  const Reply stale = server_->Json("PUT", "/api/songs/2", BodyOf(kSongs[1]), tag);
  EXPECT_EQ(stale.status, 412);
  EXPECT_NE(stale.body.find("\"current\":{\"number\":2,\"level\":4,\"title\":\"Lighthouse Dog\""),
            std::string::npos)
      << stale.body;
  // The refused PUT must leave the file as the accepted one made it.
  EXPECT_EQ(File(), ImportedFile(expected));
  // With no tag at all the answer is 428, which asks for one; 412 is kept for a tag that no longer
  // fits.
  EXPECT_EQ(server_->Json("PUT", "/api/songs/2", BodyOf(kSongs[1])).status, 428);
}

TEST_F(ServeApiTest, PutRefusesWhatTheFileCannotHoldNamingEachField) {
  struct Case {
    std::string body;
    std::string errors;
  };
  const std::vector<Case> cases = {
      {"{\"level\":6,\"title\":\"t\"}",
       "{\"errors\":[{\"field\":\"level\",\"message\":\"level \\\"6\\\" is not 1 to 5, Beginner, "
       "Intermediate, Advanced, Expert or Bonus\"}]}"},
      {"{\"level\":1,\"title\":\"" + std::string(76, 'x') + "\"}",
       "{\"errors\":[{\"field\":\"title\",\"message\":\"title is 76 characters, at most 75\"}]}"},
      {"{\"level\":1,\"title\":\"t\",\"clue\":\"" + std::string(161, 'c') + "\"}",
       "{\"errors\":[{\"field\":\"clue\",\"message\":\"clue is 161 characters, at most 160\"}]}"},
      {"{\"level\":1,\"title\":\"t\",\"lyrics\":\"\\u20ac\"}",
       "{\"errors\":[{\"field\":\"lyrics\",\"message\":\"lyrics: character 1 \\\""
       "\xE2\x82\xAC"
       "\\\" (U+20AC) has no CP437 form\"}]}"},
      {"{\"title\":\"t\"}",
       "{\"errors\":[{\"field\":\"level\",\"message\":\"missing key \\\"level\\\"\"}]}"},
      {"{\"level\":1,\"title\":2}",
       "{\"errors\":[{\"field\":\"title\",\"message\":\"title must be a string\"}]}"},
      {"{\"level\":1,\"title\":\"t\",\"genre\":\"pop\"}",
       "{\"errors\":[{\"field\":\"genre\",\"message\":\"unknown key \\\"genre\\\"\"}]}"},
  };
  const std::string before = File();
  // One tag serves the whole loop because no refused PUT changes the song. If one did, the next
  // would give 412 instead of 422.
  const std::string tag = TagOf(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const Reply reply = server_->Json("PUT", "/api/songs/1", c.body, tag);
    EXPECT_EQ(reply.status, 422);
    // The whole body is compared, so an extra error beside the expected one would fail too.
    EXPECT_EQ(reply.body, c.errors);
  }
  EXPECT_EQ(File(), before);
}

TEST_F(ServeApiTest, PostAppendsTheSongAsImportWould) {
  // Adding overwrites nothing, so no tag is sent. The song goes to the end and gets number 4 + 1 =
  // 5, which both the Location header and the body must name.
  const Song added{2, "New One", "fresh", "words"};
  const Reply post = server_->Json("POST", "/api/songs", BodyOf(added));
  ASSERT_EQ(post.status, 201) << post.body;
  EXPECT_EQ(post.Header("location"), "/api/songs/5");
  EXPECT_EQ(Member(post.body, "number"), "5");
  std::vector<Song> expected = kSongs;
  expected.push_back(added);
  EXPECT_EQ(File(), ImportedFile(expected));
}

TEST_F(ServeApiTest, DeleteRenumbersTheSongsAfterIt) {
  // After the delete, number 2 belongs to what was song 3. The tag is what stops a repeated
  // request from deleting that one as well.
  const std::string tag = TagOf(2);
  const Reply deleted = server_->Api("DELETE", "/api/songs/2", {{"If-Match", tag}});
  ASSERT_EQ(deleted.status, 200) << deleted.body;
  EXPECT_EQ(File(), ImportedFile({kSongs[0], kSongs[2], kSongs[3]}));
  // With the file's tag as the delete left it and the history's first entry.
  const std::string file = File();
  // Works out the tag from the bytes on disk, not from another request, so the reply is checked
  // against the file itself. The pointer is into file, which has to stay alive for the call.
  const std::string fileTag =
      TagText(TagOfFile({reinterpret_cast<const std::uint8_t*>(file.data()), file.size()}));
  EXPECT_EQ(deleted.body, "{\"deleted\":2,\"count\":3,\"file\":\"" + fileTag + "\",\"entry\":1}");
  EXPECT_EQ(deleted.Header("etag"), Quoted(fileTag));
  // The same tag again: that song is gone.
  EXPECT_EQ(server_->Api("DELETE", "/api/songs/2", {{"If-Match", tag}}).status, 412);
  // Number 2 still exists, but without a tag the server cannot know which song was meant.
  EXPECT_EQ(server_->Api("DELETE", "/api/songs/2").status, 428);
}

TEST_F(ServeApiTest, MoveGivesTheSongItsNewNumberAndKeepsTheOthersInOrder) {
  // The value of to is the number the song has after the move: 1, 2, 3, 4 becomes 2, 3, 1, 4.
  const Reply moved = server_->Json("POST", "/api/songs/1/move", "{\"to\":3}", TagOf(1));
  ASSERT_EQ(moved.status, 200) << moved.body;
  EXPECT_EQ(Member(moved.body, "number"), "3");
  EXPECT_EQ(File(), ImportedFile({kSongs[1], kSongs[2], kSongs[0], kSongs[3]}));
  // The tag is fetched again for each of these, since another song is number 1 now. With a tag
  // that fits, the answer is about the target: 9 is outside the file, and "2" is a string where a
  // number is needed.
  EXPECT_EQ(server_->Json("POST", "/api/songs/1/move", "{\"to\":9}", TagOf(1)).status, 404);
  EXPECT_EQ(server_->Json("POST", "/api/songs/1/move", "{\"to\":\"2\"}", TagOf(1)).status, 422);
  EXPECT_EQ(server_->Json("POST", "/api/songs/1/move", "{\"to\":2}").status, 428);
}

TEST_F(ServeApiTest, MoveRefusesABodyWithASecondToOrAnotherKeyAndMovesNothing) {
  struct Case {
    std::string body;
    std::string error;
  };
  // A repeated key is refused even when both values agree, so the server never has to choose
  // between them. Keys mind case, and an unknown one is refused whether it comes before or after
  // to.
  const std::vector<Case> cases = {
      {"{\"to\":3,\"to\":2}", "{\"error\":\"duplicate key \\\"to\\\"\"}"},
      {"{\"to\":2,\"to\":2}", "{\"error\":\"duplicate key \\\"to\\\"\"}"},
      {"{\"to\":3,\"from\":1}", "{\"error\":\"unknown key \\\"from\\\"\"}"},
      {"{\"To\":3}", "{\"error\":\"unknown key \\\"To\\\"\"}"},
      {"{\"tag\":\"x\",\"to\":3}", "{\"error\":\"unknown key \\\"tag\\\"\"}"},
  };
  const std::string before = File();
  // Fetched once for all cases and for the move that succeeds at the end; that the tag still fits
  // then shows that song 1 was not touched.
  const std::string tag = TagOf(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const Reply reply = server_->Json("POST", "/api/songs/1/move", c.body, tag);
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.body, c.error);
  }
  EXPECT_EQ(File(), before);
  // The server goes on serving, and the one key alone still moves the song.
  EXPECT_EQ(server_->Json("POST", "/api/songs/1/move", "{ \"to\" : 2 }", tag).status, 200);
  EXPECT_EQ(File(), ImportedFile({kSongs[1], kSongs[0], kSongs[2], kSongs[3]}));
}

TEST_F(ServeApiTest, LevelsCountTheSongsOfEachLevel) {
  const Reply levels = server_->Api("GET", "/api/levels");
  ASSERT_EQ(levels.status, 200);
  // Compared from the total on, since what stands before it is not fixed here. A level without
  // songs is listed with 0 and not left out.
  EXPECT_EQ(levels.body.substr(levels.body.find("\"total\"")),
            "\"total\":4,\"levels\":{\"1\":1,\"2\":1,\"3\":1,\"4\":0,\"5\":1}}");
}

TEST_F(ServeApiTest, ExportIsExactlyWhatQuavsongsExportWrites) {
  // The name of the format is also the ending of the offered file name, as songs.csv or
  // songs.jsonl.
  for (const std::string& format : std::vector<std::string>{"csv", "jsonl"}) {
    SCOPED_TRACE(format);
    const Reply reply = server_->Api("GET", "/api/export?format=" + format);
    ASSERT_EQ(reply.status, 200);
    const RunResult run = RunQuavsongs(dir_.Path(), {"export", "--format", format});
    ASSERT_EQ(run.status, 0);
    // The reply must match the standard output of the command byte for byte, line ends included.
    EXPECT_EQ(reply.body, run.out);
    EXPECT_EQ(reply.Header("content-disposition"), "attachment; filename=\"songs." + format + "\"");
  }
  EXPECT_EQ(server_->Api("GET", "/api/export?format=xml").status, 400);
}

TEST_F(ServeApiTest, ImportAppendsOrReplacesAsQuavsongsImportDoes) {
  const std::vector<Song> more = {{1, "Extra A", "a", "b"}, {2, "Extra B", "c", "d"}};
  const Reply appended =
      server_->Api("POST", "/api/import?mode=append", {{"Content-Type", "text/csv"}}, Csv(more));
  ASSERT_EQ(appended.status, 200) << appended.body;
  // Cut off before the file's tag. The count is that of the whole file afterwards, 4 + 2, and not
  // of the songs imported.
  EXPECT_EQ(appended.body.substr(0, appended.body.find(",\"file\"")),
            "{\"imported\":2,\"count\":6");
  std::vector<Song> expected = kSongs;
  expected.insert(expected.end(), more.begin(), more.end());
  EXPECT_EQ(File(), ImportedFile(expected));

  // Replace needs the tag of the file as read.
  const std::string jsonl = "{\"level\":3,\"title\":\"Only\"}\n";
  const Headers type = {{"Content-Type", "application/x-ndjson"}};
  // A replace throws away what is there, so unlike an append it is refused when no tag is given.
  EXPECT_EQ(server_->Api("POST", "/api/import?mode=replace", type, jsonl).status, 428);
  Headers stale = type;
  // Written like a real tag, so it is refused for not matching and not for its form.
  stale.emplace_back("If-Match", "\"0000000000000001\"");
  EXPECT_EQ(server_->Api("POST", "/api/import?mode=replace", stale, jsonl).status, 412);
  Headers current = type;
  // Fetched after the append, because that changed the file and so its tag.
  current.emplace_back("If-Match", server_->Api("GET", "/api/songs").Header("etag"));
  const Reply replaced = server_->Api("POST", "/api/import?mode=replace", current, jsonl);
  ASSERT_EQ(replaced.status, 200) << replaced.body;
  // The songs of the body, the six they replaced, and SONGS.BAK that keeps them.
  EXPECT_EQ(replaced.body.substr(0, replaced.body.find(",\"file\"")),
            "{\"imported\":1,\"count\":1,\"replaced\":6,\"backup\":true");
  // Clue and lyrics were left out of the JSON line and are stored as empty.
  EXPECT_EQ(File(), ImportedFile({{3, "Only", "", ""}}));
  // The backup is the file as it was just before the replace, the two appended songs included, and
  // not the file the test began with.
  EXPECT_EQ(ReadFileBytes(dir_ / "SONGS.BAK"), ImportedFile(expected));
}

TEST_F(ServeApiTest, ImportWithProblemsChangesNothingAndListsThemWithLineAndField) {
  // A bad level, a title too long, a character the code page lacks.
  const std::string input = "level,title\r\n7,Bad level\r\n1," + std::string(80, 't') +
                            "\r\n2,\xE2\x82\xAC"
                            "uro\r\n";
  const std::string before = File();
  const Reply refused =
      server_->Api("POST", "/api/import?mode=append", {{"Content-Type", "text/csv"}}, input);
  EXPECT_EQ(refused.status, 422);
  // The messages are the import's own, without the command line's prefix or
  // its options; the code says what kind of problem each is.
  EXPECT_EQ(refused.body,
            "{\"problems\":["
            "{\"line\":2,\"field\":\"level\",\"message\":\"level \\\"7\\\" is not 1 to 5, "
            "Beginner, Intermediate, Advanced, Expert or Bonus\","
            "\"code\":\"field\"},"
            "{\"line\":3,\"field\":\"title\",\"message\":\"title is 80 characters, at most 75\","
            "\"code\":\"field\"},"
            "{\"line\":4,\"field\":\"title\",\"message\":\"title: character 1 \\\"\xE2\x82\xAC\\\" "
            "(U+20AC) has no CP437 form\",\"code\":\"no_cp437_form\"}]}");
  // One bad row is enough to store nothing from the input.
  EXPECT_EQ(File(), before);
  // The command line words the same problems as its own lines.
  const RunResult run = RunQuavsongs(dir_.Path(), {"import", "-"}, input);
  // Only the wording around the problems differs: the command line puts its name, the input and
  // the line number in front, and adds a hint about its own option.
  ASSERT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "quavsongs: (standard input):2: level \"7\" is not 1 to 5, Beginner, Intermediate, "
            "Advanced, Expert or Bonus\n"
            "quavsongs: (standard input):3: title is 80 characters, at most 75\n"
            "quavsongs: (standard input):4: title: character 1 \"\xE2\x82\xAC\" (U+20AC) has no "
            "CP437 form (--lossy stores a plain look-alike, or ?)\n"
            "quavsongs: nothing changed; SONGS.DAT holds 4 songs\n");
  // A body type that is neither of the import formats is refused as such and not read as CSV.
  EXPECT_EQ(
      server_->Api("POST", "/api/import", {{"Content-Type", "application/pdf"}}, input).status,
      415);
}

// A column name in another encoding is quoted back in the problem; the JSON
// answer stays UTF-8, with U+FFFD for the byte that is none.
TEST_F(ServeApiTest, ImportProblemQuotingBytesOfAnotherEncodingIsAnswerInUtf8) {
  // The byte E9 followed by n is not valid UTF-8. JSON has to be, so both the message and the
  // column member carry the three bytes EF BF BD, U+FFFD, in its place.
  const Reply refused = server_->Api("POST", "/api/import?mode=append",
                                     {{"Content-Type", "text/csv"}}, "level,title,g\xE9nre\r\n");
  EXPECT_EQ(refused.status, 422);
  EXPECT_EQ(refused.body,
            "{\"problems\":[{\"line\":1,\"field\":null,\"message\":\"unknown column "
            "\\\"g\xEF\xBF\xBDnre\\\"\",\"code\":\"unknown_column\","
            "\"column\":\"g\xEF\xBF\xBDnre\"}]}");
}

// An unknown column is named in the answer, so that the import can be sent
// again with it ignored, as --ignore-column does on the command line.
TEST_F(ServeApiTest, AnUnknownColumnIsNamedAndIgnoredWhenAskedTo) {
  const Headers csv = {{"Content-Type", "text/csv"}};
  const std::string input = "level,title,Genre\r\n1,Rain,rock\r\n";
  // Kept to show that neither the unknown column nor the empty ignore changes the file.
  const std::string before = File();
  const Reply refused = server_->Api("POST", "/api/import?mode=append", csv, input);
  EXPECT_EQ(refused.status, 422);
  EXPECT_EQ(refused.body,
            "{\"problems\":[{\"line\":1,\"field\":null,\"message\":\"unknown column "
            "\\\"Genre\\\"\",\"code\":\"unknown_column\",\"column\":\"Genre\"}]}");
  EXPECT_EQ(File(), before);
  // An empty name could fit no column and is refused as a bad parameter, before the input matters.
  EXPECT_EQ(server_->Api("POST", "/api/import?mode=append&ignore=", csv, input).status, 400);
  EXPECT_EQ(File(), before);
  // The parameter can be given several times. Case does not matter, as genre fits the column
  // Genre, and a name the input does not have, here notes, is no error.
  const Reply imported =
      server_->Api("POST", "/api/import?mode=append&ignore=notes&ignore=genre", csv, input);
  ASSERT_EQ(imported.status, 200) << imported.body;
  EXPECT_EQ(imported.body.substr(0, imported.body.find(",\"file\"")),
            "{\"imported\":1,\"count\":5");
}

TEST_F(ServeApiTest, ImportReplacingWithNothingIsAProblemOfTheWholeInput) {
  Headers headers = {{"Content-Type", "text/csv"}};
  // The right tag is sent so that the request gets past that check and is refused for its input
  // alone.
  headers.emplace_back("If-Match", server_->Api("GET", "/api/songs").Header("etag"));
  const std::string before = File();
  const Reply refused =
      server_->Api("POST", "/api/import?mode=replace", headers, "level,title\r\n");
  EXPECT_EQ(refused.status, 422);
  // The line is null because no single row is at fault: the header is fine and nothing follows it.
  EXPECT_EQ(refused.body,
            "{\"problems\":[{\"line\":null,\"field\":null,\"message\":\"no songs to import, and a "
            "replace would leave SONGS.DAT with none\",\"code\":\"no_songs\"}]}");
  EXPECT_EQ(File(), before);
}

TEST_F(ServeApiTest, ImportTakesTheEncodingDelimiterAndLossyAsTheCommandLineDoes) {
  // Windows-1252 with semicolons, a character CP437 lacks stored as its
  // look-alike: each way of naming them gives what quavsongs import gives.
  const std::string input = "level;title;clue\r\n2;Caf\xE9;\x80 sign\r\n";
  // The lambda is called on the spot, so its directory and the run stay local and only the bytes
  // of the file are kept.
  const std::string expected = [&] {
    TempDir dir;
    WriteFileBytes(dir / "in.csv", input);
    const RunResult run =
        RunQuavsongs(dir.Path(), {"import", "--mark", kMark, "--encoding", "windows-1252",
                                  "--delimiter", ";", "--lossy", "in.csv"});
    EXPECT_EQ(run.status, 0) << run.err;
    return ReadFileBytes(dir / "SONGS.DAT");
  }();
  struct Case {
    std::string name, query, contentType;
  };
  // The input has é as the single byte E9 and the euro sign as 80. In the last row the charset
  // says utf-8, under which those bytes would not be valid, so success shows that the parameter
  // wins. %3B is the semicolon.
  const std::vector<Case> cases = {
      {"parameters", "&encoding=windows-1252&delimiter=%3B&lossy=1", "text/csv"},
      {"charset", "&delimiter=%3B&lossy=1", "text/csv; charset=\"Windows-1252\""},
      {"the parameter over the charset", "&encoding=cp1252&delimiter=%3B&lossy=1",
       "text/csv; charset=utf-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Headers headers = {{"Content-Type", c.contentType}};
    // The first replace changes the file, so the tag is fetched anew for each turn.
    headers.emplace_back("If-Match", server_->Api("GET", "/api/songs").Header("etag"));
    const Reply reply = server_->Api("POST", "/api/import?mode=replace" + c.query, headers, input);
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(File(), expected);
  }
  // Without lossy the euro sign is a problem; an option not understood is 400
  // (415 for a charset), and nothing is read.
  const Headers csv = {{"Content-Type", "text/csv"}};
  const Reply strict =
      server_->Api("POST", "/api/import?encoding=windows-1252&delimiter=%3B", csv, input);
  EXPECT_EQ(strict.status, 422);
  EXPECT_NE(strict.body.find("\"code\":\"no_cp437_form\""), std::string::npos) << strict.body;
  // Read after the strict import as well, so the check at the end is about the refusals below.
  const std::string unchanged = File();
  struct Refusal {
    std::string query, contentType;
    int status;
    std::string error;
  };
  // %7C decodes to the | that the message quotes back. A wrong parameter is 400, but a charset is
  // part of the Content-Type, so an unknown one is 415.
  const std::vector<Refusal> refusals = {
      {"?encoding=ebcdic", "text/csv", 400,
       "encoding \"ebcdic\" is not utf-8, windows-1252, latin-1 or cp437"},
      {"?delimiter=%7C", "text/csv", 400, "delimiter \"|\" is not ',', ';' or tab"},
      {"?lossy=yes", "text/csv", 400, "lossy \"yes\" is not 0 or 1"},
      {"", "text/csv; charset=koi8-r", 415,
       "charset \"koi8-r\" is not utf-8, windows-1252, latin-1 or cp437"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.query + " " + r.contentType);
    const Reply reply =
        server_->Api("POST", "/api/import" + r.query, {{"Content-Type", r.contentType}}, input);
    EXPECT_EQ(reply.status, r.status);
    // Member takes the JSON escapes out again, so the messages can be written here as a reader
    // would see them.
    EXPECT_EQ(Member(reply.body, "error"), r.error);
  }
  EXPECT_EQ(File(), unchanged);
}

TEST_F(ServeApiTest, ErrorsAreJsonWithTheirStatus) {
  struct Case {
    std::string method, target;
    Headers headers;
    std::string body;
    int status;
  };
  const Headers json = {{"Content-Type", "application/json"}};
  // JSON that breaks off and JSON that is not an object are both 400. The 413 body is well formed
  // and has an overlong title too, but its size is judged first. A Content-Type that is missing
  // counts like a wrong one.
  const std::vector<Case> cases = {
      {"POST", "/api/songs", json, "{\"level\":1,", 400},
      {"POST", "/api/songs", json, "[1,2]", 400},
      {"GET", "/api/nothing", {}, "", 404},
      {"GET", "/no-such-file.js", {}, "", 404},
      {"PATCH", "/api/songs", json, "{}", 405},
      {"DELETE", "/api/levels", {}, "", 405},
      {"POST", "/api/songs", json, "{\"level\":1,\"title\":\"" + std::string(20000, 'x') + "\"}",
       413},
      {"POST",
       "/api/songs",
       {{"Content-Type", "text/plain"}},
       "{\"level\":1,\"title\":\"t\"}",
       415},
      {"POST", "/api/songs", {}, "{\"level\":1,\"title\":\"t\"}", 415},
  };
  const std::string before = File();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method + " " + c.target);
    const Reply reply = server_->Api(c.method, c.target, c.headers, c.body);
    EXPECT_EQ(reply.status, c.status);
    // The ten characters that begin an error object; what follows depends on the case. The missing
    // page file must answer in JSON as well.
    EXPECT_EQ(reply.body.substr(0, 10), "{\"error\":\"") << reply.body;
    EXPECT_EQ(reply.Header("content-type"), "application/json; charset=utf-8");
  }
  EXPECT_EQ(File(), before);
}

TEST_F(ServeApiTest, TokenHostAndOriginRules) {
  const std::string port = std::to_string(server_->Port());
  // SendRequest adds no token, while Api sends the server's own, so the refusals for the token are
  // tried through this one.
  EXPECT_EQ(SendRequest(server_->Port(), "GET", "/api/songs").status, 401);
  EXPECT_EQ(SendRequest(server_->Port(), "GET", "/api/songs",
                        {{"Authorization", "Bearer " + std::string(64, '0')}})
                .status,
            401);
  // The right token without the word Bearer in front is not accepted.
  EXPECT_EQ(SendRequest(server_->Port(), "GET", "/api/songs", {{"Authorization", server_->Token()}})
                .status,
            401);
  for (const std::string& host :
       std::vector<std::string>{"127.0.0.1:" + port, "localhost:" + port, "[::1]:" + port}) {
    EXPECT_EQ(server_->Api("GET", "/api/levels", {{"Host", host}}).status, 200) << host;
  }
  // The port must be there and be the right one, and the dot after localhost makes it another
  // name.
  for (const std::string& host : std::vector<std::string>{"evil.example:" + port, "127.0.0.1",
                                                          "127.0.0.1:1", "localhost.:" + port}) {
    EXPECT_EQ(server_->Api("GET", "/api/levels", {{"Host", host}}).status, 421) << host;
    // The page needs no token, but it is held to the same rule for the Host.
    EXPECT_EQ(SendRequest(server_->Port(), "GET", "/", {{"Host", host}}).status, 421) << host;
  }
  const std::string before = File();
  // A complete and valid song, so that nothing but the origin can be the reason for a refusal.
  const std::string body = BodyOf({1, "From elsewhere", "", ""});
  for (const std::string& origin : std::vector<std::string>{
           "http://evil.example", "null", "http://127.0.0.1:1", "https://127.0.0.1:" + port}) {
    const Reply reply = server_->Api(
        "POST", "/api/songs", {{"Content-Type", "application/json"}, {"Origin", origin}}, body);
    EXPECT_EQ(reply.status, 403) << origin;
  }
  EXPECT_EQ(File(), before);
  // Reads from elsewhere are answered, but with no CORS header no other
  // page may see the answer.
  const Reply read = server_->Api("GET", "/api/levels", {{"Origin", "http://evil.example"}});
  EXPECT_EQ(read.status, 200);
  // Looks at each header that came back, so any of the CORS family is noticed. rfind with position
  // 0 tests only the start of the name and gives 0 when it fits.
  for (const auto& [name, value] : read.headers) {
    EXPECT_NE(name.rfind("access-control-", 0), 0u) << name;
  }
  // The same body from the server's own origin is stored, which shows that the refusals above were
  // about the origin.
  const Reply own = server_->Api(
      "POST", "/api/songs",
      {{"Content-Type", "application/json"}, {"Origin", "http://127.0.0.1:" + port}}, body);
  EXPECT_EQ(own.status, 201);
}

TEST_F(ServeApiTest, EveryResponseCarriesTheSecurityHeaders) {
  // Takes in the page, a script, an API answer and a 404 of either kind, as an error must not go
  // out without these headers.
  for (const std::string& target :
       std::vector<std::string>{"/", "/app.js", "/api/levels", "/api/none", "/missing"}) {
    SCOPED_TRACE(target);
    const Reply reply = server_->Api("GET", target);
    EXPECT_NE(reply.Header("content-security-policy").find("script-src 'self'"), std::string::npos);
    EXPECT_EQ(reply.Header("content-security-policy").find("unsafe-inline"), std::string::npos);
    EXPECT_EQ(reply.Header("x-content-type-options"), "nosniff");
    EXPECT_EQ(reply.Header("referrer-policy"), "no-referrer");
  }
  // Sent without a token: the page has to load before its script can use the one in the address.
  const Reply page = SendRequest(server_->Port(), "GET", "/");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.Header("content-type"), "text/html; charset=utf-8");
  EXPECT_EQ(page.body.find("<script>"), std::string::npos);  // no inline script
}

TEST_F(ServeApiTest, MalformedAndOversizedRequestsGet4xxAndTheServerGoesOn) {
  // Not an HTTP request line. The server must still answer with a status and then close, as it
  // cannot tell where a next request would begin.
  const RawReply garbage = SendRaw(server_->Port(), "\x16\x03\x01 hello there\r\n\r\n");
  EXPECT_TRUE(garbage.closed);
  EXPECT_EQ(garbage.bytes.substr(0, 12), "HTTP/1.1 400");
  // The Host here lacks its port and would be 421, so 431 shows that the size of the header is
  // checked before the request is judged.
  const RawReply longHeader =
      SendRaw(server_->Port(),
              "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: " + std::string(9000, 'a') + "\r\n\r\n");
  EXPECT_EQ(longHeader.bytes.substr(0, 12), "HTTP/1.1 431");
  // A chunked body that runs past the song limit without saying its length.
  std::string chunked =
      "POST /api/songs HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server_->Port()) +
      "\r\nAuthorization: Bearer " + server_->Token() +
      "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
  // Chunk sizes are written in hex: 400 is 1024 bytes, and 40 chunks make 40960, well past the
  // limit for a song. No length is declared, so the server has to count while it reads.
  for (int i = 0; i < 40; ++i) chunked += "400\r\n" + std::string(0x400, ' ') + "\r\n";
  chunked += "0\r\n\r\n";
  const RawReply big = SendRaw(server_->Port(), chunked);
  EXPECT_EQ(big.bytes.substr(0, 12), "HTTP/1.1 413");
  // Here the length is declared and no body is sent. The 413 must come from the header alone, and
  // before the missing token is noticed.
  const RawReply declared =
      SendRaw(server_->Port(),
              "POST /api/import HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server_->Port()) +
                  "\r\nContent-Length: 999999999999\r\n\r\n");
  EXPECT_EQ(declared.bytes.substr(0, 12), "HTTP/1.1 413");
  // After four bad requests a normal one must still be answered by the same process.
  EXPECT_EQ(server_->Api("GET", "/api/levels").status, 200);
}

TEST_F(ServeApiTest, QuaveditAddingWhileTheServerRunsIsSeenAtOnce) {
  // The same number as kMark, with which the songs file was made.
  WriteConfig(dir_.Path(), 4242);
  const std::string etag = server_->Api("GET", "/api/songs").Header("etag");
  {
    PtySession editor(dir_.Path(), {"QUAV.CFG"});
    // Waits for each prompt before sending the next keys. The first wait has a longer limit, since
    // the program has to start up first.
    ASSERT_TRUE(editor.WaitFor("4. Exit Program.\r\n", std::chrono::seconds(10)));
    editor.Send("1");
    ASSERT_TRUE(editor.WaitFor("5. Bonus\r\n"));
    // The choice of level and the answers to the questions after it, sent in one go; each answer
    // ends with a carriage return, as the Enter key would send it.
    editor.Send("2typed\rclue\rFrom Quavedit\rsome\rlyrics\r");
    ASSERT_TRUE(editor.WaitFor("Press A to add this song or D to discard.\r\n"));
    editor.Send("A");
    ASSERT_TRUE(editor.WaitFor("Song added to SONGS.DAT\r\n"));
    editor.Send("4");
    // The editor has ended before the list is asked for, so its song is sure to be written by
    // then.
    editor.WaitExit();
  }
  // Sent with the tag from before the edit. A server that answered from a remembered list would
  // give 304 here.
  const Reply after = server_->Api("GET", "/api/songs", {{"If-None-Match", etag}});
  ASSERT_EQ(after.status, 200);
  EXPECT_NE(after.body.find("{\"number\":5,\"level\":2,\"title\":\"From Quavedit\""),
            std::string::npos)
      << after.body;
  // And a write through the server after it keeps quavedit's song.
  const Reply post = server_->Json("POST", "/api/songs", BodyOf({1, "After It", "", ""}));
  // Number 5 went to the song typed in quavedit, so the next is 6; a server that wrote back its
  // own old copy would give 5 again.
  EXPECT_EQ(post.Header("location"), "/api/songs/6");
}

TEST_F(ServeApiTest, SigtermOrSigintEndsTheServerWithStatusZero) {
  server_->Signal(SIGTERM);
  EXPECT_EQ(server_->Wait(), 0);
  // Stopping by signal is a normal end, so nothing may be written to the error output.
  EXPECT_EQ(server_->Errors(), "");
  // A new server for the second signal, as the first one has ended.
  ServedEditor interrupted(dir_.Path());
  interrupted.Signal(SIGINT);
  EXPECT_EQ(interrupted.Wait(), 0);
}

TEST(ServeStartTest, WhatCannotBeServedIsSaidAndNothingListens) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // Status 2 is for a command line that is wrong in itself and comes with the usage lines; status
  // 1 is for a correct one that cannot be carried out, such as an address that does not parse.
  const std::vector<Case> cases = {
      {{"serve", "--port", "70000"}, 2, UsageLines("port \"70000\" is not 0 to 65535", "serve")},
      {{"serve", "--port", "x"}, 2, UsageLines("port \"x\" is not 0 to 65535", "serve")},
      {{"serve", "extra"}, 2, UsageLines("unexpected argument \"extra\"", "serve")},
      {{"serve", "--mark", "1", "--config", "Q.CFG"},
       2,
       UsageLines("--mark and --config cannot be given together", "serve")},
      {{"serve", "--bind", "not-an-address", "--port", "0"},
       1,
       "quavsongs: cannot listen on \"not-an-address\": not an IP address\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const RunResult run = RunQuavsongs(dir.Path(), c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    // Standard output is where a server that starts prints its address, so it must stay empty
    // here.
    EXPECT_EQ(run.out, "");
  }
  // A config file named on the command line has to exist; the server does not start without it.
  const RunResult missing =
      RunQuavsongs(dir.Path(), {"serve", "--config", "NONE.CFG", "--port", "0"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("NONE.CFG"), std::string::npos) << missing.err;
  EXPECT_EQ(missing.out, "");
  // Holds a port open, so that the next run asks for one that is certainly taken.
  ServedEditor first(dir.Path());
  const std::string port = std::to_string(first.Port());
  const RunResult taken = RunQuavsongs(dir.Path(), {"serve", "--port", port});
  EXPECT_EQ(taken.status, 1);
  // Only the start is compared, because the reason after the colon comes from the system and its
  // wording may differ.
  EXPECT_EQ(taken.err.rfind("quavsongs: cannot listen on 127.0.0.1 port " + port + ": ", 0), 0u)
      << taken.err;
  const RunResult help = RunQuavsongs(dir.Path(), {"serve", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: quavsongs [-C DIR] serve [--port N]", 0), 0u);
}

// A missing SONGS.DAT reads as an empty list. Making the file takes a mark, so an add without one
// is refused with 409 and a hint at the option, and must not leave a file behind.
TEST(ServeNoSongFileTest, EmptyListAndAnAddOnlyWithAMark) {
  TempDir dir;
  {
    ServedEditor server(dir.Path());
    const Reply list = server.Api("GET", "/api/songs");
    EXPECT_EQ(list.status, 200);
    EXPECT_NE(list.body.find("\"count\":0,\"songs\":[]"), std::string::npos) << list.body;
    const Reply refused = server.Json("POST", "/api/songs", BodyOf(kSongs[0]));
    EXPECT_EQ(refused.status, 409);
    EXPECT_NE(refused.body.find("--mark"), std::string::npos) << refused.body;
    EXPECT_FALSE(std::filesystem::exists(dir / "SONGS.DAT"));
  }
  // The first server has gone with its block, so this is a fresh start on the same directory,
  // which still has no songs file.
  ServedEditor server(dir.Path(), {"--mark", kMark});
  const Reply made = server.Json("POST", "/api/songs", BodyOf(kSongs[0]));
  ASSERT_EQ(made.status, 201) << made.body;
  // The file made by the first add through the web must equal one made by the command line with
  // the same mark.
  EXPECT_EQ(ReadFileBytes(dir / "SONGS.DAT"), ImportedFile({kSongs[0]}));
}

}  // namespace
}  // namespace quav::test
