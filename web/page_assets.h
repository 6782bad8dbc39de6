#pragma once
// The page's files, built into the program from web/page/ when it is
// compiled (web/embed_page.cmake): no URL ever reaches the file system.

#include <cstddef>
#include <string_view>

namespace quav {

struct PageAsset {
  std::string_view path;  // "/index.html"
  std::string_view contentType;
  std::string_view bytes;
};

// The asset served at `path`; "/" is the index page. Null for any other path.
const PageAsset* FindPageAsset(std::string_view path);

}  // namespace quav
