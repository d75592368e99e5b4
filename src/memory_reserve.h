// memory_reserve.h - memory kept back so that running out of it can still be
// reported. Throwing std::bad_alloc itself needs a little memory; when the
// heap is exhausted, the C++ runtime would end the process instead.
#pragma once

// Sets the reserve aside and installs a new-handler that gives back one
// piece of it at each failed allocation before it throws std::bad_alloc.
// False when even the reserve cannot be had: the caller reports that memory
// ran out and ends.
bool reserve_memory_for_errors();
