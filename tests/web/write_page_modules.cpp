// Writes the page's files and the modules the server generates into one
// folder, as the browser sees them under "/", for the page's unit tests and
// lint to import. A package.json there makes node read the .js files as
// modules, as the browser does.
//
//   write_page_modules PAGE_DIR OUT_DIR

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "web/page_assets.h"

namespace {

bool Write(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: write_page_modules PAGE_DIR OUT_DIR\n";
    return 2;
  }
  const std::filesystem::path page(argv[1]), out(argv[2]);
  std::error_code error;
  std::filesystem::remove_all(out, error);
  std::filesystem::create_directories(out);
  for (const auto& entry : std::filesystem::directory_iterator(page)) {
    std::filesystem::copy_file(entry.path(), out / entry.path().filename());
  }
  bool ok = Write(out / "package.json", "{\"type\": \"module\"}\n");
  for (const quav::GeneratedScript& script : quav::GeneratedScripts()) {
    ok = Write(out / std::string(script.path.substr(1)), script.make()) && ok;
  }
  if (!ok) {
    std::cerr << "write_page_modules: cannot write into " << out << "\n";
    return 1;
  }
  return 0;
}
