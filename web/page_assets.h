#pragma once
// The page's files, built into the program from web/page/ when it is
// compiled (web/embed_page.cmake): no URL ever reaches the file system.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace quav {

struct PageAsset {
  std::string_view path;  // "/index.html"
  std::string_view contentType;
  std::string_view bytes;
};

// The asset served at `path`; "/" is the index page. Null for any other path.
const PageAsset* FindPageAsset(std::string_view path);

// The page's modules the server makes from its own tables when asked
// (/code-page.js, /song-rules.js), so the page holds no copy of them.
struct GeneratedScript {
  std::string_view path;
  std::string (*make)();
};
std::span<const GeneratedScript> GeneratedScripts();
// The generated module served at `path`, or null.
const GeneratedScript* FindGeneratedScript(std::string_view path);

}  // namespace quav
