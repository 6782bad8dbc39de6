/*
 * Defines the default constructor, which adds nothing to the members' own initialization.
 */
#include "web/system_sockets.h"

namespace quav {

SystemSockets::SystemSockets() = default;

}  // namespace quav
