/*
 * Loads a DLL and leaves it loaded: the handle is only tested, neither kept nor freed.
 */
#include "platform/files/windows/system_library.h"

#include <windows.h>

#include <string>

namespace quav {

bool LoadSystemLibrary(const char* dll) {
  const std::wstring name(dll, dll + std::char_traits<char>::length(dll));  // ASCII
  return LoadLibraryExW(name.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32) != nullptr;
}

}  // namespace quav
