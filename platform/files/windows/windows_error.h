#pragma once
// Windows's error codes as the errno values the file layer speaks, so that
// everything above it reads one kind of error whatever the system.

namespace quav {

// The errno value for a GetLastError() code; EACCES for what has none closer.
int ErrnoForWindowsError(unsigned long error);
// The errno value for the last failed Windows call.
int LastErrno();

}  // namespace quav
