/*
 * Finds what the page is served from by exact path, in two tables: files built in and scripts made
 * on request. A pointer from FindGeneratedScript leads into a static table and stays valid while
 * the program runs.
 */
#include "web/page_assets.h"

#include <span>

#include "web/code_page_script.h"
#include "web/song_rules_script.h"

namespace quav {

// Defined in the generated file.
std::span<const PageAsset> BuiltInPageAssets();

const PageAsset* FindPageAsset(std::string_view path) {
  if (path == "/") path = "/index.html";
  for (const PageAsset& asset : BuiltInPageAssets()) {
    if (asset.path == path) return &asset;
  }
  return nullptr;
}

namespace {

// Holds functions, not text, so a script is made when make() is called.
constexpr GeneratedScript kGeneratedScripts[] = {{"/code-page.js", CodePageScript},
                                                 {"/song-rules.js", SongRulesScript}};

}  // namespace

std::span<const GeneratedScript> GeneratedScripts() { return kGeneratedScripts; }

const GeneratedScript* FindGeneratedScript(std::string_view path) {
  for (const GeneratedScript& script : kGeneratedScripts) {
    if (script.path == path) return &script;
  }
  return nullptr;
}

}  // namespace quav
