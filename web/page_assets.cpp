#include "web/page_assets.h"

#include <span>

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

}  // namespace quav
