#pragma once
// Paths of files beside one another: the directory a path is in, and a name
// in a directory, with "." standing for the current one (and left out of the
// path, so messages and calls name the file as the user would).

#include <string>
#include <string_view>

namespace quav {

// "." for a bare name, "/" for a name in the root.
inline std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

inline std::string PathInDirectory(const std::string& directory, std::string_view name) {
  std::string path;
  if (directory != ".") {
    path.append(directory);
    if (path.back() != '/') path.push_back('/');
  }
  path.append(name);
  return path;
}

}  // namespace quav
