/*
 * Answers requests for the history of changes: a list, one change with the songs it touched, and a
 * step back or forward. The path picks the handler, and a path that is none of these gives no
 * response instead of an error. Nothing is kept here between requests: each handler loads the
 * history through the context's file system. Undo and redo share one handler, which settles
 * If-Match first and loads the history only after the step is done, to describe the entry it
 * touched.
 */
#include "web/history_routes.h"

#include <charconv>
#include <string>

#include "interchange/json_writer.h"
#include "quavsongs/history_text.h"
#include "quavsongs/song_file_reading.h"
#include "songfile/song_file_contents.h"
#include "songfile/song_file_diff.h"
#include "usecases/history_steps.h"
#include "web/if_match.h"
#include "web/song_json.h"

namespace quav {
namespace {

const StoreLocations kLocations{kSongFileLocation, kTempLocation};
constexpr std::int64_t kDefaultListed = 50;
constexpr std::int64_t kMostListed = 1000;

// The first character must be 1 to 9, which rules out zero, signs and leading zeros, and the cap
// of nine characters keeps the value far inside 64 bits. Parsing must reach the end of the text,
// so "12a" is refused. With a most of 1000, "1000" passes and "1001" does not.
std::optional<std::int64_t> PlainNumber(std::string_view text, std::int64_t most) {
  if (text.empty() || text.size() > 9 || text.front() < '1' || text.front() > '9')
    return std::nullopt;
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || number > most)
    return std::nullopt;
  return number;
}

HttpResponse MethodNotAllowed(const char* allowed) {
  HttpResponse response =
      ErrorResponse(http::status::method_not_allowed, std::string("this URL takes ") + allowed);
  response.set(http::field::allow, allowed);
  return response;
}

HttpResponse List(const EditorContext& context, const RequestTarget& target) {
  std::int64_t most = kDefaultListed;
  // Without n the default of 50 stands; an n that is malformed or over 1000 is refused, not cut
  // down to the limit.
  if (const std::optional<std::string> n = target.Param("n")) {
    const std::optional<std::int64_t> given = PlainNumber(*n, kMostListed);
    if (!given) return ErrorResponse(http::status::bad_request, "n is a count from 1 to 1000");
    most = *given;
  }
  const SongHistory history = LoadedHistory(context.files);
  const std::vector<HistoryEntry>& entries = history.Entries();
  // Whether changes are recorded now, so a client can tell a history turned
  // off (or never begun) from one with nothing in it yet.
  std::string body =
      std::string("{\"recording\":") + (history.Recording() ? "true" : "false") + ",\"changes\":[";
  std::int64_t shown = 0;
  // Walks from the back, so the entries stored last come first: of 60 entries with no n given, the
  // last 50 are listed.
  for (auto entry = entries.rbegin(); entry != entries.rend() && shown < most; ++entry, ++shown) {
    if (shown > 0) body += ",";
    body += HistoryEntryJson(*entry);
  }
  body += "]}";
  return JsonResponse(http::status::ok, std::move(body));
}

void AppendSong(std::string& body, std::int32_t number, const RecordBytes& record) {
  // Number 0 marks a side on which the song does not exist; its record is then not looked at.
  if (number == 0) {
    body += "null";
  } else {
    SongJsonWriter().Append(body, number, record);
  }
}

HttpResponse Show(const EditorContext& context, std::uint64_t id) {
  FileVersion before;
  FileVersion after;
  std::string reason;
  // The two versions are used only once the three outcomes below are ruled out, and the reason
  // goes only into the answer for kCannotGoBack.
  const VersionsOutcome made = VersionsOfChange(context.files, id, before, after, &reason);
  if (made == VersionsOutcome::kNoSuchChange) {
    return ErrorResponse(http::status::not_found,
                         "the history holds no change " + std::to_string(id));
  }
  if (made == VersionsOutcome::kCannotGoBack) {
    return ErrorResponse(http::status::conflict, reason + "; the change cannot be shown");
  }
  if (made == VersionsOutcome::kNotTheFileKnown) {
    return ErrorResponse(http::status::conflict,
                         "SONGS.DAT is not the file the history knows; the change cannot be shown");
  }
  const SongHistory history = LoadedHistory(context.files);
  // This load comes after the versions were made, so the entry may not be found; the change is
  // then null and the songs are still listed.
  const HistoryEntry* entry = history.Find(id);
  std::string body =
      "{\"change\":" + (entry ? HistoryEntryJson(*entry) : std::string("null")) + ",\"songs\":[";
  const SongFileDifferences differences =
      CompareSongFiles(before.records, before.tail, after.records, after.tail);
  bool first = true;
  for (const SongDifference& d : differences.songs) {
    if (!first) body += ",";
    first = false;
    const char* kind = d.kind == SongDifference::Kind::kAdded     ? "added"
                       : d.kind == SongDifference::Kind::kDeleted ? "deleted"
                       : d.kind == SongDifference::Kind::kMoved   ? "moved"
                                                                  : "changed";
    body += std::string("{\"kind\":\"") + kind + "\",\"before\":";
    AppendSong(body, d.before, d.old);
    body += ",\"after\":";
    AppendSong(body, d.after, d.now);
    body += "}";
  }
  body += "]}";
  return JsonResponse(http::status::ok, std::move(body));
}

HttpResponse Step(const EditorContext& context, const HttpRequest& request, bool redo) {
  // If-Match as every other change reads it: "*", one tag or a list.
  Precondition precondition = IfMatch(request, [&context]() -> std::optional<SongTag> {
    return ReadSongFile(context.files, kSongFileLocation).fileTag;
  });
  if (precondition.refusal) return std::move(*precondition.refusal);
  // Relies on IfMatch giving a tag whenever it gives no refusal. The tag goes on into the step, so
  // a file that no longer matches it comes back as kFileChanged and is answered with 412.
  const SongTag tag = *precondition.tag;
  const HistoryStepResult result =
      redo ? RedoLatestUndone(context.files, kLocations, "web redo", tag)
           : UndoLatestChange(context.files, kLocations, "web undo", tag);
  if (result.outcome == HistoryStepOutcome::kFileChanged) {
    return ErrorResponse(http::status::precondition_failed,
                         "SONGS.DAT was changed since it was read; read it again");
  }
  if (result.outcome != HistoryStepOutcome::kDone) {
    return ErrorResponse(http::status::conflict,
                         HistoryRefusalLine(result, redo ? "redone" : "undone"));
  }
  // The entry by its number, which the step learnt under its lock: a change
  // made since is never taken for it, nor its file for the step's.
  const SongHistory history = LoadedHistory(context.files);
  const HistoryEntry* entry = history.Find(result.entry);
  std::string body = "{\"change\":" + (entry ? HistoryEntryJson(*entry) : std::string("null")) +
                     ",\"file\":\"" + TagText(result.fileTag) + "\"}";
  HttpResponse response = JsonResponse(http::status::ok, std::move(body));
  // The same tag as in the body, so a client can send it as If-Match with its next change without
  // reading the file again.
  response.set(http::field::etag, QuotedTag(result.fileTag));
  return response;
}

}  // namespace

std::optional<HttpResponse> AnswerHistoryApi(const EditorContext& context,
                                             const HttpRequest& request,
                                             const RequestTarget& target) {
  const std::string_view path = target.path;
  const http::verb method = request.method();
  if (path == "/api/history") {
    return method == http::verb::get ? List(context, target) : MethodNotAllowed("GET");
  }
  if (path == "/api/undo" || path == "/api/redo") {
    return method == http::verb::post ? Step(context, request, path == "/api/redo")
                                      : MethodNotAllowed("POST");
  }
  constexpr std::string_view kOne = "/api/history/";
  if (path.substr(0, kOne.size()) == kOne) {
    // The number is read before the method is looked at: a POST to /api/history/abc, or to the
    // bare prefix, is a 404, while a POST to /api/history/12 is a 405.
    const std::optional<std::int64_t> id = PlainNumber(path.substr(kOne.size()), 999999999);
    if (!id) return ErrorResponse(http::status::not_found, "a change is named by its number");
    return method == http::verb::get ? Show(context, static_cast<std::uint64_t>(*id))
                                     : MethodNotAllowed("GET");
  }
  return std::nullopt;
}

}  // namespace quav
