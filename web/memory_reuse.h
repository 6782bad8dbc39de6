#pragma once
// Every list request reads the whole file and writes a long answer, tens of
// megabytes for the largest file, freed when it is sent. Handed back to the
// system each time, that memory is faulted in and zeroed again by the next
// request, which cost more than making the answer; kept in the heap, it is
// reused. Where the C library offers no such setting, nothing changes.

namespace quav {

// Call once, before serving.
void KeepFreedMemoryForReuse();

}  // namespace quav
