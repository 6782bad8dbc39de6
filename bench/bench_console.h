#pragma once
// A console for benchmarks: answers keys and lines from a script and sends
// everything written into a TextSink, a buffered writer to nowhere, so a
// listing costs what producing its text costs and nothing more.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/console.h"

namespace quav::bench {

// Copies every byte it is given into a small buffer that is thrown away when
// full, as a buffered stream would hand it to a device.
class TextSink {
 public:
  void Take(std::string_view text);
  std::uint64_t Bytes() const { return bytes_; }
  void ResetCount() { bytes_ = 0; }
  // Also keeps a copy of everything taken from now on (nullptr: stop).
  void CaptureInto(std::string* copy) { capture_ = copy; }

 private:
  static constexpr std::size_t kBufferSize = 64 * 1024;
  std::vector<char> buffer_ = std::vector<char>(kBufferSize);
  std::size_t used_ = 0;
  std::uint64_t bytes_ = 0;
  std::string* capture_ = nullptr;
};

class BenchConsole : public Console {
 public:
  // Keys are answered in turn, then `fillKey` for every further key (the
  // listing's pauses); lines are answered in turn.
  BenchConsole(std::string keys, std::vector<std::string> lines, int fillKey = ' ')
      : keys_(std::move(keys)), lines_(std::move(lines)), fillKey_(fillKey) {}

  // Starts the script again, for the next iteration.
  void Rewind() {
    nextKey_ = 0;
    nextLine_ = 0;
  }
  TextSink& Sink() { return sink_; }

  void ClearScreen() override {}
  void Write(std::string_view text) override { sink_.Take(text); }
  void WriteStored(std::string_view cp437) override { sink_.Take(cp437); }
  int ReadKey() override;
  std::string ReadLine(std::size_t maxChars) override;
  void Pause(int) override {}

 private:
  std::string keys_;
  std::vector<std::string> lines_;
  int fillKey_;
  std::size_t nextKey_ = 0;
  std::size_t nextLine_ = 0;
  TextSink sink_;
};

}  // namespace quav::bench
