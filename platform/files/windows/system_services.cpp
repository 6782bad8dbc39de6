#include "platform/files/system_services.h"

#include <windows.h>
#include <bcrypt.h>

namespace quav {

bool FillRandomBytes(unsigned char* bytes, std::size_t size) {
  return BCryptGenRandom(nullptr, bytes, static_cast<ULONG>(size),
                         BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
}

void ReportBrokenPipesAsErrors() {}

}  // namespace quav
