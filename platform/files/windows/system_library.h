#pragma once
// Windows's own DLLs that only some runs need are linked to load at their
// first use (cmake/windows_delay_load.cmake): under Wine each one imported
// as the program starts costs every run milliseconds, whatever it does.
// Before that first use the caller loads the DLL here, from System32 alone,
// so no DLL of that name in the game folder can stand in for it; the
// delay-load helper then finds it loaded by its name and takes each function
// from it at that function's first call.

namespace quav {

// `dll` ("ws2_32.dll") loaded from System32; false when Windows cannot.
bool LoadSystemLibrary(const char* dll);

}  // namespace quav
