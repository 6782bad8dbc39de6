// The web editor on the largest file: GET /api/songs through the handler and
// through the real server on loopback, against `export --format jsonl`
// in-process (BM_Export/jsonl); an edit of one song (PUT) against one
// durable copy and one durable append of about a history entry's bytes.

#include <benchmark/benchmark.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <string>
#include <thread>

#include "bench/bench_files.h"
#include "platform/files/file_system.h"
#include "songfile/song_record.h"
#include "web/http_server.h"
#include "web/memory_reuse.h"
#include "web/request_handler.h"

namespace quav::bench {
namespace {

constexpr std::uint16_t kPort = 8437;
const std::string kToken(64, 'b');

EditorContext Context(std::uint16_t port) {
  return EditorContext{SystemFiles(), kToken, ServedNames("127.0.0.1", port), std::nullopt};
}

HttpRequest Request(http::verb method, const std::string& target, std::uint16_t port) {
  HttpRequest request(method, target, 11);
  request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  request.set(http::field::authorization, "Bearer " + kToken);
  return request;
}

void BM_WebListSongs(benchmark::State& state) {
  KeepFreedMemoryForReuse();  // as quavsongs serve does
  BenchDirectory directory;
  WriteFileSynced("SONGS.DAT", SongFileBytes(kMaxSongs));
  const EditorContext context = Context(kPort);
  const HttpRequest request = Request(http::verb::get, "/api/songs", kPort);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const HttpResponse response = HandleRequest(context, request);
    if (response.result() != http::status::ok) {
      state.SkipWithError("GET /api/songs failed");
      return;
    }
    bytes = response.body().size();
  }
  state.counters["body_bytes"] = static_cast<double>(bytes);
}

// The same through the server on a loopback socket, one connection kept
// open, the answer read whole by the client.
void BM_WebListSongsOverSocket(benchmark::State& state) {
  namespace net = boost::asio;
  KeepFreedMemoryForReuse();
  BenchDirectory directory;
  WriteFileSynced("SONGS.DAT", SongFileBytes(kMaxSongs));
  HttpServer server("127.0.0.1", 0, ServerLimits{}, false);
  const EditorContext context = Context(server.Port());
  RequestHandlers handlers;
  handlers.fromHeader = [&](const HttpRequest& header) {
    return AnswerFromHeader(context, header);
  };
  handlers.answer = [&](const HttpRequest& r) { return HandleRequest(context, r); };
  std::thread runner([&] { server.Run(handlers); });
  {
    net::io_context io;
    boost::beast::tcp_stream stream(io);
    stream.connect(net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), server.Port()));
    const HttpRequest request = Request(http::verb::get, "/api/songs", server.Port());
    boost::beast::flat_buffer buffer;
    for (auto _ : state) {
      http::write(stream, request);
      http::response_parser<http::string_body> parser;
      parser.body_limit(1u << 30);
      http::read(stream, buffer, parser);
      if (parser.get().result() != http::status::ok) {
        state.SkipWithError("GET /api/songs failed");
        break;
      }
    }
  }
  server.Stop();
  runner.join();
}

// Each run sets the middle song's title, the tag taken from the last answer.
void BM_WebEditSong(benchmark::State& state) {
  BenchDirectory directory;
  WriteFileSynced("SONGS.DAT", SongFileBytes(kMaxSongs));
  const EditorContext context = Context(kPort);
  const std::string target = "/api/songs/16384";
  std::string tag = std::string(
      HandleRequest(context, Request(http::verb::get, target, kPort))[http::field::etag]);
  int run = 0;
  for (auto _ : state) {
    HttpRequest request = Request(http::verb::put, target, kPort);
    request.set(http::field::content_type, "application/json");
    request.set(http::field::if_match, tag);
    request.body() = "{\"level\":3,\"title\":\"Edited " + std::to_string(run++ % 2) + "\"}";
    request.prepare_payload();
    const HttpResponse response = HandleRequest(context, request);
    if (response.result() != http::status::ok) {
      state.SkipWithError(("PUT failed: " + response.body()).c_str());
      return;
    }
    tag = std::string(response[http::field::etag]);
  }
}

// The least an edit with its history entry does: the delete's floor, one
// durable copy, then about a record's bytes appended to a second file and
// synced.
void BM_WebEditFloor(benchmark::State& state) {
  BenchDirectory directory;
  const std::string& bytes = SongFileBytes(kMaxSongs);
  const std::string entry(430, 'e');
  WriteFileSynced("floor.log", "");
  for (auto _ : state) {
    state.PauseTiming();
    WriteFileSynced("SONGS.DAT", bytes);
    state.ResumeTiming();
    CopyReplaceSynced("SONGS.DAT", "songs.Tmp");
    AppendSynced("floor.log", entry);
  }
}

BENCHMARK(BM_WebListSongs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WebListSongsOverSocket)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WebEditSong)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WebEditFloor)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quav::bench
