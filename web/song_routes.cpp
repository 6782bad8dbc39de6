/*
 * Answers the API's song paths: the list, the level counts, single songs, moves, export and
 * import. The entry point offers a request to the history first, then picks a handler by path and
 * method. No handler keeps state between requests; reads load the song file afresh. Changes go to
 * a use case, and its outcome is turned into a status and a JSON body. Replacing, deleting or
 * moving a song, and replacing the whole file, also hand over the tag the client expects, so that
 * a change based on an old reading is refused.
 */
#include "web/song_routes.h"

#include <array>
#include <charconv>
#include <span>

#include "interchange/json_writer.h"
#include "interchange/song_fields.h"
#include "interchange/text_encoding.h"
#include "platform/text/ascii_text.h"
#include "platform/text/cp437_conversion.h"
#include "platform/text/message_text.h"
#include "quavsongs/song_file_reading.h"
#include "songfile/song_matcher.h"
#include "usecases/export_songs.h"
#include "usecases/import_songs.h"
#include "usecases/song_addition.h"
#include "usecases/song_changes.h"
#include "web/body_source.h"
#include "web/history_routes.h"
#include "web/if_match.h"
#include "web/json_body.h"
#include "web/song_body.h"
#include "web/song_json.h"

namespace quav {
namespace {

// Goes with each replacement, deletion, move and import; an addition names the song file alone.
const StoreLocations kLocations{kSongFileLocation, kTempLocation};

// Only exactly 1 takes the singular: 0 gives "0 songs", 1 gives "1 song".
std::string Counted(std::int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Song numbers index the records directly: song 1 is records[1], and index 0 is no song. Nothing
// is checked here, so the caller must first have compared the number with SongCount(). The result
// is a copy and may outlive the contents.
RecordBytes SongAt(const SongFileContents& contents, std::int32_t number) {
  return contents.records[static_cast<std::size_t>(number)];
}

SongTag TagOf(const RecordBytes& record) {
  return TagOfRecord(std::span<const std::uint8_t, kSongRecordSize>(record));
}

// The Allow header and the message are made from the same list, so they cannot disagree.
HttpResponse MethodNotAllowed(const char* allowed) {
  HttpResponse response =
      ErrorResponse(http::status::method_not_allowed, std::string("this URL takes ") + allowed);
  response.set(http::field::allow, allowed);
  return response;
}

// The ETag is worked out from the record, as the writer does for the "tag" member, so both name
// the same tag and a client can send either back in If-Match.
HttpResponse SongResponse(http::status status, std::int32_t number, const RecordBytes& record) {
  HttpResponse response = JsonResponse(status, SongJsonWriter().Song(number, record));
  response.set(http::field::etag, QuotedTag(TagOf(record)));
  return response;
}

// The song a write stored, its tag as the ETag, with what the change left.
HttpResponse StoredSongResponse(http::status status, std::int32_t number, const RecordBytes& record,
                                SongTag fileTag, std::uint64_t entry) {
  std::string body = SongJsonWriter().Song(number, record);
  AppendChangeFields(body, fileTag, entry);
  HttpResponse response = JsonResponse(status, std::move(body));
  // This is the song's own tag, not the file's: the next If-Match on this song is about the song,
  // while the file's tag travels in the body as "file".
  response.set(http::field::etag, QuotedTag(TagOf(record)));
  return response;
}

// The media type of a Content-Type value, lower case, without parameters.
std::string MediaType(std::string_view value) {
  // Without a semicolon find gives npos, and substr keeps the whole value. "Text/CSV ;
  // charset=utf-8" is cut to "Text/CSV ", loses its blank and ends as "text/csv".
  value = value.substr(0, value.find(';'));
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  return LowerAsciiText(value);
}

// A missing Content-Type reads as an empty value, which does not match either, so a body sent
// without one is refused like a body of another type.
bool IsJsonBody(const HttpRequest& request) {
  return MediaType(AsView(request[http::field::content_type])) == "application/json";
}

HttpResponse NotJson() {
  return ErrorResponse(http::status::unsupported_media_type,
                       "send the body as Content-Type: application/json");
}

// The tag a song has now, for an If-Match of "*" or of several tags.
std::function<std::optional<SongTag>()> SongTagNow(const EditorContext& context,
                                                   std::int32_t number) {
  // The file is read when the function is called, not when it is made, so the tag is the one the
  // song has at that moment. The context is held by reference and must outlive the function.
  return [&context, number]() -> std::optional<SongTag> {
    const SongFileContents contents = ReadSongFile(context.files, kSongFileLocation);
    // Only the upper end is checked, as SongNumber lets nothing below 1 through. The tags are
    // indexed by song number, as the records are.
    if (number > contents.SongCount()) return std::nullopt;
    return contents.tags[static_cast<std::size_t>(number)];
  };
}

// A song number as a URL or a move writes it: 1 to 99999 in plain digits.
std::optional<std::int32_t> SongNumber(std::string_view text) {
  // Five digits at most keep the value well inside an int32, and a first digit of 1 to 9 rules out
  // "0", "007", "+5" and "-5".
  if (text.empty() || text.size() > 5 || text.front() < '1' || text.front() > '9')
    return std::nullopt;
  std::int32_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The whole text must be used up: for "12a" from_chars reads 12 and stops at the a, so end falls
  // short and the text is refused.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

HttpResponse NoSuchSong(std::int32_t number, std::int32_t count) {
  return ErrorResponse(http::status::not_found, "there is no song " + std::to_string(number) +
                                                    "; SONGS.DAT holds " +
                                                    Counted(count, "song", "songs"));
}

// What the store answered, for a change that did not happen.
HttpResponse Refused(const SongEditResult& result, std::int32_t number) {
  // The status tells what the client can do: 412 when its copy is old, 404 when the number is past
  // the end, 409 when the state of the file itself stands in the way.
  switch (result.outcome) {
    case SongEditOutcome::kStale: {
      std::string body = "{\"error\":";
      AppendJsonString(body, "song " + std::to_string(number) +
                                 " was changed, moved or deleted since it was read");
      body += ",\"current\":";
      // The song that the result carries goes out in the same form as a GET gives it, tag
      // included, so the client can compare and try again with the new tag. "current" is there in
      // either case, as null when the result has no song.
      if (result.current) {
        SongJsonWriter().Append(body, number, *result.current);
      } else {
        body += "null";
      }
      body += "}";
      return JsonResponse(http::status::precondition_failed, std::move(body));
    }
    case SongEditOutcome::kNoSuchSong: return NoSuchSong(number, result.count);
    case SongEditOutcome::kNoSongFile:
      return ErrorResponse(http::status::conflict,
                           MissingSongFileProblem() +
                               "; start the server with --mark or --config to make a new one");
    case SongEditOutcome::kNoHeader:
      return ErrorResponse(http::status::conflict, "SONGS.DAT has no whole header record");
    case SongEditOutcome::kFull:
      return ErrorResponse(
          http::status::conflict,
          "SONGS.DAT already holds " + std::to_string(kMaxSongs) + " songs, the most it can");
    // Callers come here only after ruling this outcome out; the case makes the switch complete.
    case SongEditOutcome::kDone: break;
  }
  return ErrorResponse(http::status::internal_server_error, "the change was made");
}

// To be called only when the body gave no record. Text that is not a JSON object stops the reading
// at once and has a single reason, a 400. An object with wrong fields is a 422 that lists all the
// problems found, so a form can mark each field in one go.
HttpResponse Problems(const SongBody& body) {
  if (!body.malformed.empty()) return ErrorResponse(http::status::bad_request, body.malformed);
  std::string text = "{\"errors\":[";
  for (std::size_t i = 0; i < body.problems.size(); ++i) {
    if (i > 0) text += ",";
    text += "{\"field\":";
    AppendJsonString(text, body.problems[i].field);
    text += ",\"message\":";
    AppendJsonString(text, body.problems[i].message);
    text += "}";
  }
  text += "]}";
  return JsonResponse(http::status::unprocessable_entity, std::move(text));
}

HttpResponse ListSongs(const EditorContext& context, const HttpRequest& request,
                       const RequestTarget& target) {
  const SongFileContents contents = ReadSongFile(context.files, kSongFileLocation);
  const std::string fileTag = QuotedTag(contents.fileTag);
  const std::optional<SongTag> seen = TagFromHeader(AsView(request[http::field::if_none_match]));
  // The tag stands for the whole file, so if it is unchanged the list need not be built. The file
  // has to be read even so, since its tag comes with its contents. A header that TagFromHeader
  // cannot read, such as "*" or a list of tags, counts as absent and leads to the full answer.
  if (seen && *seen == contents.fileTag) {
    // 11 is how Beast writes HTTP/1.1. A 304 carries the tag but no body.
    HttpResponse response(http::status::not_modified, 11);
    response.set(http::field::etag, fileTag);
    return response;
  }
  const std::optional<std::string> level = target.Param("level");
  // An empty level and "12" are refused too, rather than taken for no filter. The character is
  // kept as it is, because the stored level it is compared with below is a character as well.
  if (level && (level->size() != 1 || (*level)[0] < '1' || (*level)[0] > '5')) {
    return ErrorResponse(http::status::bad_request, "level " + InQuotes(*level) + " is not 1 to 5");
  }
  std::string wanted;
  Cp437Problems problems;
  // The search text is converted to CP437, the encoding of the stored songs, before the matcher
  // gets it. A missing q is treated as an empty one.
  AppendUtf8AsCp437(wanted, target.Param("q").value_or(""), {}, problems);
  // A character CP437 lacks is in no song.
  const bool impossible = problems.Any();
  const SongMatcher matcher(wanted);
  const SongJsonWriter writer;
  std::string body = "{\"file\":\"" + TagText(contents.fileTag) +
                     "\",\"count\":" + std::to_string(contents.SongCount()) + ",\"songs\":[";
  constexpr std::size_t kSongBytes = 700;  // most songs' JSON fits, without escapes
  // Room for every song only when every song is listed, and never for more
  // than a file holds (a damaged file may have millions of records).
  if (!level && wanted.empty()) {
    // For 100 songs this sets aside 70000 bytes. It is only a first guess: the string still grows
    // when songs need more.
    body.reserve(static_cast<std::size_t>(std::min(contents.SongCount(), kMaxSongs)) * kSongBytes);
  }
  bool first = true;
  // When the search cannot match, the loop never starts and the answer is a 200 with an empty
  // "songs". "count" still gives all the songs in the file, as it does for any filter.
  for (std::int32_t number = 1; !impossible && number <= contents.SongCount(); ++number) {
    const RecordBytes& record = contents.records[static_cast<std::size_t>(number)];
    const StoredSongFields fields(record);
    // The number goes on counting over songs that are left out, so each listed song keeps the
    // number its URL uses.
    if (level && fields.Level() != (*level)[0]) continue;
    if (!matcher.Matches(fields)) continue;
    if (!first) body += ",";
    first = false;
    // The tag that came with the file is passed on, which spares working it out from the record
    // again.
    writer.Append(body, number, record, contents.tags[static_cast<std::size_t>(number)]);
  }
  body += "]}";
  HttpResponse response = JsonResponse(http::status::ok, std::move(body));
  response.set(http::field::etag, fileTag);
  return response;
}

HttpResponse Levels(const EditorContext& context) {
  const SongFileContents contents = ReadSongFile(context.files, kSongFileLocation);
  std::array<std::int32_t, 5> counts{};
  for (std::int32_t number = 1; number <= contents.SongCount(); ++number) {
    const char level = StoredSongFields(contents.records[static_cast<std::size_t>(number)]).Level();
    // Level '3' gives index 2, which the loop below writes as "3" again. A record with any other
    // character is in no level but still in "total", so the five counts can add up to less than
    // the total.
    if (level >= '1' && level <= '5') ++counts[static_cast<std::size_t>(level - '1')];
  }
  std::string body = "{\"file\":\"" + TagText(contents.fileTag) +
                     "\",\"total\":" + std::to_string(contents.SongCount()) + ",\"levels\":{";
  for (std::size_t i = 0; i < counts.size(); ++i) {
    if (i > 0) body += ",";
    body += '"';
    body += std::to_string(i + 1);
    body += "\":";
    body += std::to_string(counts[i]);
  }
  body += "}}";
  return JsonResponse(http::status::ok, std::move(body));
}

HttpResponse OneSong(const EditorContext& context, const HttpRequest& request,
                     std::int32_t number) {
  if (request.method() == http::verb::get) {
    const SongFileContents contents = ReadSongFile(context.files, kSongFileLocation);
    if (number > contents.SongCount()) return NoSuchSong(number, contents.SongCount());
    return SongResponse(http::status::ok, number, SongAt(contents, number));
  }
  if (request.method() != http::verb::put && request.method() != http::verb::delete_) {
    return MethodNotAllowed("GET, HEAD, PUT, DELETE");
  }
  // Replacing and deleting share this check, and it comes before the body is looked at. When there
  // is no refusal, the code below dereferences the tag without a test, so IfMatch has to have set
  // it.
  Precondition precondition = IfMatch(request, SongTagNow(context, number));
  if (precondition.refusal) return std::move(*precondition.refusal);
  if (request.method() == http::verb::delete_) {
    // The tag goes along with the edit because the file can change between the check above and the
    // edit itself; a song that was changed meanwhile comes back as kStale and is answered with a
    // 412.
    const SongEditResult result =
        DeleteSongAt(context.files, kLocations, number, *precondition.tag, "web DELETE");
    if (result.outcome != SongEditOutcome::kDone) return Refused(result, number);
    std::string answer = "{\"deleted\":" + std::to_string(number) +
                         ",\"count\":" + std::to_string(result.count) + "}";
    AppendChangeFields(answer, result.fileTag, result.entry);
    HttpResponse response = JsonResponse(http::status::ok, std::move(answer));
    // A deleted song has no tag any more, so the ETag is that of the file, the same value as
    // "file" in the body.
    response.set(http::field::etag, QuotedTag(result.fileTag));
    return response;
  }
  if (!IsJsonBody(request)) return NotJson();
  const SongBody body = SongFromBody(request.body());
  // SongFromBody leaves the record out exactly when it has a reason to give, so Problems has
  // something to say here.
  if (!body.record) return Problems(body);
  const SongEditResult result =
      ReplaceSongAt(context.files, kLocations, number, *precondition.tag, *body.record, "web PUT");
  if (result.outcome != SongEditOutcome::kDone) return Refused(result, number);
  // The number and the song are taken from the result, not from the request, so the answer shows
  // what was stored. They may be read only after kDone has been made sure of.
  return StoredSongResponse(http::status::ok, result.number, *result.stored, result.fileTag,
                            result.entry);
}

// Makes a result with nothing but its outcome, so that additions and imports are refused in the
// same words as edits. It suits only outcomes whose text uses no song number or count: a stale
// song would be reported as "song 0".
HttpResponse AddRefused(SongEditOutcome outcome) {
  SongEditResult result;
  result.outcome = outcome;
  return Refused(result, 0);
}

HttpResponse AddSong(const EditorContext& context, const HttpRequest& request) {
  // No If-Match is asked for, since an addition overwrites no song.
  if (!IsJsonBody(request)) return NotJson();
  const SongBody body = SongFromBody(request.body());
  if (!body.record) return Problems(body);
  // Refused as `quavsongs add` refuses it: a file without a header takes no
  // song. The number is picked under the store's lock, after whatever
  // quavedit, quavsongs or another request added.
  const AddResult added = AddSongAtEnd(context.files,
                                       {.location = kSongFileLocation,
                                        .headerMark = context.headerMark,
                                        .by = "web POST",
                                        .tellFileTag = true},
                                       *body.record);
  // Only kAdded goes on; the other outcomes are mapped to those of an edit to share their answers.
  switch (added.outcome) {
    case AddOutcome::kAdded: break;
    case AddOutcome::kNoHeader: return AddRefused(SongEditOutcome::kNoHeader);
    case AddOutcome::kFull: return AddRefused(SongEditOutcome::kFull);
    case AddOutcome::kNoSongFile: return AddRefused(SongEditOutcome::kNoSongFile);
  }
  const std::int32_t number = added.number;
  HttpResponse response =
      StoredSongResponse(http::status::created, number, added.stored, added.fileTag, added.entry);
  // The new song's own URL, as a 201 should give it: number 12 makes "/api/songs/12", which
  // AnswerSongApi leads back to OneSong.
  response.set(http::field::location, "/api/songs/" + std::to_string(number));
  return response;
}

HttpResponse MoveSong(const EditorContext& context, const HttpRequest& request,
                      std::int32_t number) {
  if (request.method() != http::verb::post) return MethodNotAllowed("POST");
  // The tag is that of the song to be moved, at the number it has now. The song at the destination
  // is not compared.
  Precondition precondition = IfMatch(request, SongTagNow(context, number));
  if (precondition.refusal) return std::move(*precondition.refusal);
  if (!IsJsonBody(request)) return NotJson();
  const JsonParse parsed = ParseJsonObject(request.body());
  if (!parsed.object) return ErrorResponse(http::status::bad_request, parsed.error);
  // {"to": N} and nothing else: a second "to" or another key is refused, as
  // a song body refuses them, rather than one of them picked.
  bool seenTo = false;
  for (const auto& [key, value] : parsed.object->members) {
    if (key != "to") {
      return ErrorResponse(http::status::bad_request, "unknown key " + InQuotes(key));
    }
    if (seenTo) return ErrorResponse(http::status::bad_request, "duplicate key \"to\"");
    seenTo = true;
  }
  const JsonValue* to = parsed.object->Find("to");
  // The text of the number goes through SongNumber, so it must look as it would in a URL: 3 is
  // taken, while -3, 3.0, 1e2 and the string "3" are refused. Whether there is such a position is
  // left to MoveSongTo, which knows the count.
  const std::optional<std::int32_t> destination =
      to && to->kind == JsonValue::Kind::kNumber ? SongNumber(to->text) : std::nullopt;
  if (!destination) {
    return JsonResponse(
        http::status::unprocessable_entity,
        "{\"errors\":[{\"field\":\"to\",\"message\":\"to must be a song number\"}]}");
  }
  const SongEditResult result = MoveSongTo(context.files, kLocations, number, *destination,
                                           *precondition.tag, "web POST move");
  if (result.outcome == SongEditOutcome::kNoSuchSong) {
    // Either number can be the one that is missing. With 10 songs, moving 12 to 3 names 12, while
    // moving 4 to 15 names 15, as 4 is within the count.
    return NoSuchSong(number > result.count ? number : *destination, result.count);
  }
  if (result.outcome != SongEditOutcome::kDone) return Refused(result, number);
  return StoredSongResponse(http::status::ok, result.number, *result.stored, result.fileTag,
                            result.entry);
}

HttpResponse Export(const EditorContext& context, const RequestTarget& target) {
  // Only a missing format means CSV; an empty one is refused like any unknown name.
  const std::string format = target.Param("format").value_or("csv");
  if (format != "csv" && format != "jsonl") {
    return ErrorResponse(http::status::bad_request,
                         "format " + InQuotes(format) + " is not csv or jsonl");
  }
  // The export's warnings are for a terminal; the bytes are the same.
  SongsToExport songs = OpenSongsForExport(context.files, kSongFileLocation);
  // The file's state is looked at before any text is written, so a file that cannot be exported
  // gets a plain 409 and not a download that breaks off.
  switch (songs.stop) {
    case ExportStop::kOpened: break;
    case ExportStop::kNoSongFile:
      return ErrorResponse(http::status::conflict, MissingSongFileProblem());
    case ExportStop::kNoHeader:
      return ErrorResponse(http::status::conflict, NoHeaderProblem(songs.sizeBytes));
  }
  std::string text;
  // The chunks are views, so each is copied into the text as it comes. The whole export is held in
  // memory and then moved into the response.
  WriteExportedSongs(songs, format == "csv" ? ExportFormat::kCsv : ExportFormat::kJsonl,
                     [&](std::string_view chunk) { text.append(chunk); });
  HttpResponse response(http::status::ok, 11);
  response.set(http::field::content_type,
               format == "csv" ? "text/csv; charset=utf-8" : "application/x-ndjson; charset=utf-8");
  // "attachment" makes a browser save the answer, as songs.csv or songs.jsonl, instead of showing
  // it.
  response.set(http::field::content_disposition,
               std::string("attachment; filename=\"songs.") + format + "\"");
  response.body() = std::move(text);
  return response;
}

// A parameter of a Content-Type value, as given (quotes taken off); none
// when it is not there.
std::optional<std::string> MediaParameter(std::string_view value, std::string_view name) {
  // Each round looks at what follows one semicolon. In "text/csv; header=present; charset=utf-8"
  // the first round finds the name "header" and goes on, and the second finds "charset" and
  // returns "utf-8".
  for (std::size_t at = value.find(';'); at != std::string_view::npos;
       at = value.find(';', at + 1)) {
    const std::string_view rest = value.substr(at + 1);
    const std::size_t equals = rest.find('=');
    if (equals == std::string_view::npos) continue;
    if (!NamesEqualIgnoringCase(TrimmedOfSpacesAndTabs(rest.substr(0, equals)), name)) continue;
    std::string_view given = rest.substr(equals + 1);
    // The rest runs on to the end of the header, so the value is cut at the next semicolon before
    // its blanks are taken off.
    given = TrimmedOfSpacesAndTabs(given.substr(0, given.find(';')));
    // Two characters at least, so that a lone quote is not taken for both the opening and the
    // closing one.
    if (given.size() >= 2 && given.front() == '"' && given.back() == '"') {
      given = given.substr(1, given.size() - 2);
    }
    return std::string(given);
  }
  return std::nullopt;
}

const char* ProblemCodeName(ImportProblemCode code) {
  switch (code) {
    case ImportProblemCode::kForm: return "form";
    case ImportProblemCode::kUnknownColumn: return "unknown_column";
    case ImportProblemCode::kField: return "field";
    case ImportProblemCode::kNotUtf8: return "not_utf8";
    case ImportProblemCode::kNoCp437Form: return "no_cp437_form";
    case ImportProblemCode::kTooManySongs: return "too_many_songs";
    case ImportProblemCode::kNoSongs: return "no_songs";
  }
  // Reached only by a value that is none of the named codes, which is then reported under the
  // general name.
  return "form";
}

// The 422 of a rejected import: each problem with its line (null for the
// input as a whole), its field (null for the input's form), its message and
// its code, and an unknown column's name.
HttpResponse ImportProblems(const ImportOutcome& outcome) {
  std::string text = "{\"problems\":[";
  for (std::size_t i = 0; i < outcome.problems.size(); ++i) {
    const ImportProblem& problem = outcome.problems[i];
    if (i > 0) text += ",";
    text += "{\"line\":";
    text += problem.line > 0 ? std::to_string(problem.line) : "null";
    text += ",\"field\":";
    if (problem.field) {
      AppendJsonString(text, SongFieldName(*problem.field));
    } else {
      text += "null";
    }
    text += ",\"message\":";
    AppendJsonString(text, problem.message);
    text += ",\"code\":\"";
    text += ProblemCodeName(problem.code);
    text += "\"";
    // With other codes "column" is left out altogether, unlike "line" and "field", which are
    // always there and may be null.
    if (problem.code == ImportProblemCode::kUnknownColumn) {
      // The name to send back as `ignore` to leave the column out.
      text += ",\"column\":";
      AppendJsonString(text, problem.column);
    }
    text += "}";
  }
  text += "]}";
  return JsonResponse(http::status::unprocessable_entity, std::move(text));
}

// The import's options from the query (encoding, delimiter, lossy, the
// columns to ignore) and the Content-Type's charset; a refusal for one that
// is not understood.
std::optional<HttpResponse> ReadImportOptions(const HttpRequest& request,
                                              const RequestTarget& target,
                                              ImportRequest& importing) {
  std::optional<std::string> encoding = target.Param("encoding");
  // An encoding in the query wins over the charset. Which of the two was used is kept for the
  // refusal: an unknown charset is a fault of the media type and gives a 415, an unknown query
  // value a 400. With neither, the request keeps its default encoding.
  const bool fromCharset = !encoding;
  if (fromCharset) encoding = MediaParameter(AsView(request[http::field::content_type]), "charset");
  if (encoding) {
    const std::optional<TextEncoding> named = TextEncodingNamed(*encoding);
    if (!named) {
      return ErrorResponse(
          fromCharset ? http::status::unsupported_media_type : http::status::bad_request,
          (fromCharset ? "charset " : "encoding ") + InQuotes(*encoding) +
              " is not utf-8, windows-1252, latin-1 or cp437");
    }
    importing.encoding = *named;
  }
  if (const std::optional<std::string> delimiter = target.Param("delimiter")) {
    // The query is already decoded, so "%09" arrives as a real tab; the word is taken as well,
    // being easier to type.
    if (*delimiter == "tab" || *delimiter == "\t") {
      importing.delimiter = '\t';
    } else if (*delimiter == "," || *delimiter == ";") {
      importing.delimiter = (*delimiter)[0];
    } else {
      return ErrorResponse(http::status::bad_request,
                           "delimiter " + InQuotes(*delimiter) + " is not ',', ';' or tab");
    }
  }
  if (const std::optional<std::string> lossy = target.Param("lossy")) {
    if (*lossy != "0" && *lossy != "1") {
      return ErrorResponse(http::status::bad_request,
                           "lossy " + InQuotes(*lossy) + " is not 0 or 1");
    }
    // The text is "0" or "1" by now, so no misspelt value can pass for "off".
    importing.lossy = *lossy == "1";
  }
  // The parameter is repeated for several columns: "ignore=key&ignore=year" gives two. Params
  // returns a vector of its own, so the names can be moved out of it.
  for (std::string& column : target.Params("ignore")) {
    if (column.empty())
      return ErrorResponse(http::status::bad_request, "ignore needs a column name");
    importing.ignoredColumns.push_back(std::move(column));
  }
  // No refusal means that the options are complete. After a refusal the import request may be half
  // filled, and the caller drops it.
  return std::nullopt;
}

HttpResponse Import(const EditorContext& context, const HttpRequest& request,
                    const RequestTarget& target) {
  // Replacing the file has to be asked for by name; without a mode the songs are added to those
  // there.
  const std::string mode = target.Param("mode").value_or("append");
  if (mode != "append" && mode != "replace") {
    return ErrorResponse(http::status::bad_request,
                         "mode " + InQuotes(mode) + " is not append or replace");
  }
  const std::string type = MediaType(AsView(request[http::field::content_type]));
  ImportRequest importing;
  // The format follows from the media type alone. MediaType has taken the parameters off, and the
  // charset among them is read by ReadImportOptions.
  if (type == "text/csv") {
    importing.format = ExportFormat::kCsv;
  } else if (type == "application/x-ndjson" || type == "application/jsonl") {
    importing.format = ExportFormat::kJsonl;
  } else {
    return ErrorResponse(http::status::unsupported_media_type,
                         "send CSV as text/csv or JSON Lines as application/x-ndjson");
  }
  if (std::optional<HttpResponse> refusal = ReadImportOptions(request, target, importing)) {
    return std::move(*refusal);
  }
  importing.locations = kLocations;
  importing.replace = mode == "replace";
  importing.headerMark = context.headerMark;
  importing.by = "web POST import";
  importing.tellFileTag = true;
  // Only a replacement needs If-Match, as it takes the present songs away. The tag here is the
  // file's, where the edits of one song use the song's.
  if (importing.replace) {
    // Compared by the import under the lock, with the file it would replace.
    Precondition precondition = IfMatch(request, [&context]() -> std::optional<SongTag> {
      return ReadSongFile(context.files, kSongFileLocation).fileTag;
    });
    if (precondition.refusal) return std::move(*precondition.refusal);
    importing.expectedFileTag = precondition.tag;
  }
  BodySource body(request.body());
  // The import gets a reference to the body source, which therefore has to live until
  // ImportSongsFrom returns.
  importing.openInput = [&body]() -> ByteSource& { return body; };
  const ImportOutcome outcome = ImportSongsFrom(context.files, importing);
  switch (outcome.stop) {
    case ImportStop::kImported: break;
    case ImportStop::kProblems: return ImportProblems(outcome);
    // The counterpart of a stale song, for the whole file. The present songs are not sent along;
    // the client has to fetch them and their new tag.
    case ImportStop::kFileChanged:
      return ErrorResponse(
          http::status::precondition_failed,
          "SONGS.DAT was changed since it was read; read it again before replacing it");
    case ImportStop::kNoHeader: return AddRefused(SongEditOutcome::kNoHeader);
    case ImportStop::kNoSongFile: return AddRefused(SongEditOutcome::kNoSongFile);
    // The input itself was in order here, so this is a conflict with the file and not a 422.
    // "accepted" counts the songs that were ready to go in, although none of them did.
    case ImportStop::kNoRoomNow:
      return ErrorResponse(http::status::conflict,
                           "SONGS.DAT now holds " + Counted(outcome.songsNow, "song", "songs") +
                               " and " + Counted(outcome.accepted, "song", "songs") +
                               " more do not fit (" + std::to_string(kMaxSongs) +
                               " in all); nothing imported");
  }
  std::string answer = "{\"imported\":" + std::to_string(outcome.accepted) +
                       ",\"count\":" + std::to_string(outcome.songsNow);
  if (importing.replace) {
    // What the page tells: how many songs went, and whether SONGS.BAK keeps them.
    answer += ",\"replaced\":" + std::to_string(outcome.replaced);
    answer += outcome.backup ? ",\"backup\":true" : ",\"backup\":false";
  }
  // The object is closed first because AppendChangeFields takes the last brace off and writes it
  // anew after its own members.
  answer += "}";
  AppendChangeFields(answer, outcome.fileTag, outcome.entry);
  HttpResponse response = JsonResponse(http::status::ok, std::move(answer));
  // The tag of the file as the import left it, the one ListSongs gives too, so it can serve as
  // If-Match for another replacement.
  response.set(http::field::etag, QuotedTag(outcome.fileTag));
  return response;
}

}  // namespace

HttpResponse AnswerSongApi(const EditorContext& context, const HttpRequest& request,
                           const RequestTarget& target) {
  const std::string_view path = target.path;
  const http::verb method = request.method();
  // An answer from the history ends the request; none means that the song paths below are to be
  // tried.
  if (std::optional<HttpResponse> history = AnswerHistoryApi(context, request, target)) {
    return std::move(*history);
  }
  // A known path with a method it does not take is a 405 that names the right ones; the 404 at the
  // end is for paths that match nothing.
  if (path == "/api/songs") {
    if (method == http::verb::get) return ListSongs(context, request, target);
    if (method == http::verb::post) return AddSong(context, request);
    return MethodNotAllowed("GET, HEAD, POST");
  }
  if (path == "/api/levels") {
    return method == http::verb::get ? Levels(context) : MethodNotAllowed("GET, HEAD");
  }
  if (path == "/api/export") {
    return method == http::verb::get ? Export(context, target) : MethodNotAllowed("GET, HEAD");
  }
  if (path == "/api/import") {
    return method == http::verb::post ? Import(context, request, target) : MethodNotAllowed("POST");
  }
  constexpr std::string_view kSongs = "/api/songs/";
  constexpr std::string_view kMove = "/move";
  if (path.substr(0, kSongs.size()) == kSongs) {
    std::string_view rest = path.substr(kSongs.size());
    // For "/api/songs/12/move" the rest is "12/move", and cutting the suffix leaves "12". The rest
    // must be longer than the suffix, so "/move" without a number is not taken for a move.
    const bool move =
        rest.size() > kMove.size() && rest.substr(rest.size() - kMove.size()) == kMove;
    if (move) rest.remove_suffix(kMove.size());
    // An empty rest, "0" or "12/title" is no song number and falls through to the 404 below. A
    // number past the last song does go on, and its handler answers with the count.
    if (const std::optional<std::int32_t> number = SongNumber(rest)) {
      return move ? MoveSong(context, request, *number) : OneSong(context, request, *number);
    }
  }
  return ErrorResponse(http::status::not_found, "no such API path: " + InQuotes(path));
}

}  // namespace quav
