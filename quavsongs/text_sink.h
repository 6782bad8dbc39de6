#pragma once
// Where a subcommand's output and messages go: standard output and error in
// the program, a string in a test or an in-process caller.

#include <string>
#include <string_view>

#include "platform/files/file_system.h"

namespace quav {

class TextSink {
 public:
  virtual ~TextSink() = default;
  virtual void Write(std::string_view text) = 0;
  // Hands on whatever is buffered; a failure raises the run-time error stop.
  virtual void Flush() {}
};

class StringSink final : public TextSink {
 public:
  void Write(std::string_view text) override { text_.append(text); }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// An open descriptor written through the file system seam. With a buffer
// limit, text is collected and written in pieces of about that size; a write
// that cannot be completed raises run-time error 101 at `location`.
class DescriptorSink final : public TextSink {
 public:
  DescriptorSink(FileSystem& files, int fd, std::string location, std::size_t bufferLimit);
  void Write(std::string_view text) override;
  void Flush() override;

 private:
  void WriteOut(std::string_view text);

  FileSystem& files_;
  int fd_;
  std::string location_;
  std::size_t bufferLimit_;
  std::string buffer_;
};

}  // namespace quav
