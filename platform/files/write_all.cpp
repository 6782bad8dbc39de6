/*
 * Each write's count moves the start forward, so a partial write resumes at the first untaken
 * byte.
 */
#include "platform/files/write_all.h"

namespace quav {

int WriteAll(FileSystem& files, int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  for (std::size_t done = 0; done < size;) {
    const long put = files.Write(fd, bytes + done, size - done);
    if (put < 0) return static_cast<int>(put);
    // Retrying without progress could loop forever.
    if (put == 0) return kWriteTookNothing;
    done += static_cast<std::size_t>(put);
  }
  return 0;
}

}  // namespace quav
