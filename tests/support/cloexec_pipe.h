#pragma once
// A pipe whose two ends are closed when the child execs, so a child never
// holds the other end of another child's pipe open.

namespace quav::test {

// pipe2(O_CLOEXEC) where the system has it, else pipe and FD_CLOEXEC on each
// end (macOS). False when the pipe cannot be made.
bool OpenCloexecPipe(int ends[2]);

}  // namespace quav::test
