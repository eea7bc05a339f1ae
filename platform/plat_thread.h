#pragma once
// Threads with a stack of the size the caller names (the system's default
// is 8 MB of address space a thread, which many helpers can use up).
#include "platform/plat_types.h"

#include <cstddef>

using PlatThread = u64;

// Starts fn(arg) on a new thread whose stack holds `stack_bytes` (rounded up
// to what the system accepts); false when the system refuses one.
bool plat_thread_start(PlatThread* out, void (*fn)(void* arg), void* arg, std::size_t stack_bytes);
// Waits for the thread to end.
void plat_thread_join(PlatThread thread);
