#include "web/system_sockets.h"

#include <boost/asio/detail/socket_types.hpp>
#include <boost/asio/detail/winsock_init.hpp>
#include <stdexcept>

#include "platform/files/windows/system_library.h"

namespace quav {
namespace {

// Asio starts Winsock from an object in every unit that includes it, before
// main, which would load ws2_32.dll in every run. An object of its `manual`
// kind made before those (the lowest priority GCC leaves to programs) tells
// Asio the program starts Winsock itself, as SystemSockets does.
[[gnu::init_priority(101)]] boost::asio::detail::winsock_init<>::manual winsockStartedHere;

}  // namespace

SystemSockets::SystemSockets() {
  WSADATA data{};
  if (!LoadSystemLibrary("ws2_32.dll") || !LoadSystemLibrary("mswsock.dll") ||
      WSAStartup(MAKEWORD(2, 2), &data) != 0) {
    throw std::runtime_error("the system's sockets cannot be started");
  }
}

}  // namespace quav
