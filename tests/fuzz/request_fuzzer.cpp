// Arbitrary requests through the web editor's handler on a small SONGS.DAT,
// as the server would hand them over.
//
// Input: one byte choosing how the rest is used. Even: the rest is the bytes
// a client sent, parsed by Beast's request parser with the server's limits
// (a parse failure ends the run, as the server answers it without the
// handler). Odd: a request with the right Host and token is made from it, the
// byte choosing the method and the content type, the first line the target
// and the rest the body, so every API path meets arbitrary bodies.
//
// Besides what the sanitizers catch, it checks the handler's promises: no
// 5xx, the security headers on every answer, every JSON answer one JSON
// object, SONGS.DAT always whole records with its header byte for byte, and a
// refused change leaving the file as it was.

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/files/file_system.h"
#include "songfile/song_record.h"
#include "tests/fuzz/scratch_directory.h"
#include "web/json_body.h"
#include "web/request_handler.h"
#include "web/request_limits.h"

namespace quav::fuzz {
namespace {

constexpr std::uint16_t kPort = 8437;
const std::string kToken(64, '7');
const std::string kSongFile = "SONGS.DAT";
constexpr http::verb kMethods[] = {http::verb::get,     http::verb::post,  http::verb::put,
                                   http::verb::delete_, http::verb::patch, http::verb::head};
constexpr const char* kTypes[] = {"application/json", "text/csv", "application/x-ndjson",
                                  "text/plain"};

std::string SmallSongFile() {
  std::string bytes;
  auto put = [&bytes](const RecordBytes& encoded) {
    bytes.append(reinterpret_cast<const char*>(encoded.data()), encoded.size());
  };
  put(EncodeHeaderRecord(4242));
  for (std::int16_t number = 1; number <= 3; ++number) {
    const std::string title = "Song " + std::to_string(number);
    RecordBytes song;
    EncodeSong({.level = static_cast<char>('0' + number), .title = title, .number = number}, song);
    put(song);
  }
  return bytes;
}

std::optional<HttpRequest> ParsedRequest(std::string_view bytes) {
  http::request_parser<http::string_body> parser;
  parser.header_limit(kHeaderLimit);
  parser.body_limit(kImportBodyLimit);
  parser.eager(true);
  boost::beast::error_code error;
  parser.put(boost::asio::buffer(bytes.data(), bytes.size()), error);
  if (!error && !parser.is_done()) parser.put_eof(error);
  if (error || !parser.is_done()) return std::nullopt;
  return parser.release();
}

HttpRequest MadeRequest(std::uint8_t choice, std::string_view rest) {
  const std::size_t end = rest.find('\n');
  std::string target(rest.substr(0, end));
  if (target.empty() || target.front() != '/') target.insert(0, "/api/");
  // Bits 1-3 the method, 4-5 the content type, 6 a stale If-Match.
  HttpRequest request(kMethods[((choice >> 1) & 7) % std::size(kMethods)], target, 11);
  request.set(http::field::host, "127.0.0.1:" + std::to_string(kPort));
  request.set(http::field::authorization, "Bearer " + kToken);
  request.set(http::field::content_type, kTypes[(choice >> 4) & 3]);
  if (choice & 0x40) request.set(http::field::if_match, "\"0000000000000000\"");
  if (end != std::string_view::npos) request.body() = std::string(rest.substr(end + 1));
  request.prepare_payload();
  return request;
}

}  // namespace
}  // namespace quav::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quav;
  using namespace quav::fuzz;
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  InScratchDirectory scratch;
  const std::string before = SmallSongFile();
  WriteWholeFile(kSongFile, before);

  std::optional<HttpRequest> request =
      choice % 2 == 0 ? ParsedRequest(rest) : MadeRequest(choice, rest);
  if (!request) return 0;
  const EditorContext context{SystemFiles(), kToken, ServedNames("127.0.0.1", kPort), std::nullopt};
  const HttpResponse response = HandleRequest(context, *request);

  const unsigned status = response.result_int();
  if (status < 200 || status >= 500) Fail("status " + std::to_string(status));
  for (const char* header :
       {"Content-Security-Policy", "X-Content-Type-Options", "Referrer-Policy"}) {
    if (response[header].empty()) Fail(std::string("no ") + header);
  }
  // An answer to HEAD is GET's header, its JSON Content-Type too, with no body.
  if (request->method() != http::verb::head &&
      response[http::field::content_type].starts_with("application/json") &&
      !ParseJsonObject(response.body()).object) {
    Fail("a JSON answer that is not one JSON object: " + response.body().substr(0, 200));
  }
  const std::optional<std::string> after = ReadWholeFile(kSongFile);
  if (!after) Fail("SONGS.DAT is gone");
  if (after->size() % kSongRecordSize != 0) Fail("SONGS.DAT is not whole records");
  if (after->compare(0, kSongRecordSize, before, 0, kSongRecordSize) != 0) Fail("header changed");
  if (status >= 400 && *after != before) Fail("a refused request changed SONGS.DAT");
  RemoveFile(kSongFile);
  return 0;
}
