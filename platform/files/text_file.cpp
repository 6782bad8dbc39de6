/*
 * Reads a whole file into memory through FileSystem and cuts it into lines. ReadTextLines takes
 * the bytes from ReadWhole, drops everything from the first Ctrl-Z on, then splits at each LF. A
 * failed open, stat, read or close raises the error stop, so no partial text is returned.
 */
#include "platform/files/text_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/errors/dos_error.h"
#include "platform/errors/run_time_error.h"
#include "platform/files/directory_search.h"
#include "platform/files/open_flags.h"

namespace quav {
namespace {

constexpr std::size_t kChunk = 64 * 1024;
constexpr int kAccessDenied = 5;

std::string ReadWhole(FileSystem& files, std::string_view name, const std::string& location) {
  // A name with no match is tried as given, so Open reports the error.
  const std::string path = ResolveEntryName(files, name).value_or(std::string(name));
  const int fd = files.Open(path, O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) RaiseForErrno(-fd, location);
  // Closes the descriptor before raising, as nothing else here would release it.
  auto fail = [&](int code, int error) {
    files.Close(fd);
    RaiseRunTimeError(code, location, error);
  };
  struct stat info {};
  if (const int stated = files.Fstat(fd, &info); stated < 0) {
    fail(DosCodeForErrno(-stated), -stated);
  }
  // DOS refuses to open a directory as a file.
  if (S_ISDIR(info.st_mode)) fail(kAccessDenied, EISDIR);

  std::string text;
  for (;;) {
    const std::size_t used = text.size();
    text.resize(used + kChunk);
    const long got = files.Read(fd, text.data() + used, kChunk);
    if (got < 0) fail(kReadPastEnd, static_cast<int>(-got));  // DOS's one code for a failed read
    // Cuts the unused part of the chunk; a short read only goes round again, and 0 bytes ends the
    // loop.
    text.resize(used + static_cast<std::size_t>(got));
    if (got == 0) break;
  }
  const int closed = files.Close(fd);
  if (closed < 0) RaiseForErrno(-closed, location);
  return text;
}

}  // namespace

std::vector<std::string> ReadTextLines(FileSystem& files, std::string_view name,
                                       const std::string& location) {
  std::string text = ReadWhole(files, name, location);
  // Ctrl-Z marks the end of a DOS text file; what follows it is not text.
  if (const auto end = text.find('\x1A'); end != std::string::npos) text.resize(end);

  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const bool lastWithoutEnd = end == std::string::npos;
    if (lastWithoutEnd) end = text.size();
    std::string line = text.substr(start, end - start);
    // A CR goes only when an LF followed it: "a\r\nb\r" gives "a" and "b\r".
    if (!lastWithoutEnd && !line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    // A final LF adds no empty line: "a\n" gives one line, "a\n\n" two.
    start = end + 1;
  }
  return lines;
}

}  // namespace quav
