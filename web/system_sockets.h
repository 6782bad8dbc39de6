#pragma once
// The system's sockets, started for the server's life: nothing to do on
// POSIX; on Windows, Winsock, which is loaded only by a run that serves
// (platform/files/windows/system_library.h) and started here rather than by
// Asio as every run of the program starts.

namespace quav {

class SystemSockets {
 public:
  SystemSockets();  // throws std::runtime_error when they cannot be started
  SystemSockets(const SystemSockets&) = delete;
  SystemSockets& operator=(const SystemSockets&) = delete;
};

}  // namespace quav
