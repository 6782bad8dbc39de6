#pragma once
// The bytes of an open descriptor (an import file, standard input), read
// through the file system seam. A read that fails raises run-time error 100
// at `location`.

#include <string>

#include "interchange/byte_source.h"
#include "platform/files/file_system.h"

namespace quav {

class DescriptorSource final : public ByteSource {
 public:
  DescriptorSource(FileSystem& files, int fd, std::string location)
      : files_(files), fd_(fd), location_(std::move(location)) {}
  std::size_t Read(char* buffer, std::size_t size) override;

 private:
  FileSystem& files_;
  int fd_;
  std::string location_;
};

}  // namespace quav
