#pragma once
// Helper threads started once and parked between jobs: a job wakes as many
// as it wants and runs on them and on the caller, so a frame drawn on several
// threads pays a wake-up, not the start and join of a thread.
#include "platform/plat_types.h"

// More would be more threads than bands have rows to share.
constexpr i32 kWorkPoolMaxThreads = 64;

using WorkJob = void (*)(void* arg);

// Closes any pool already open and starts one of `threads` threads in all,
// the caller among them (threads - 1 helpers, 0 to kWorkPoolMaxThreads - 1).
// Where the system starts fewer, the pool keeps those that started.
void work_pool_open(i32 threads);
// Wakes every helper to leave and joins it. The pool also closes at exit.
void work_pool_close();
// The threads a job can run on: the helpers and the caller; 1 when closed.
i32 work_pool_threads();
// Calls job(arg) on the caller and on up to `helpers` helpers, and returns
// when every call has returned. A helper that wakes only after the caller's
// own call has returned leaves the job alone, so the caller never waits for
// one that is slow to wake: the job must be shareable by any number of calls
// (parts taken from a shared count until none is left), and the caller's
// call alone finishes what no helper took. One caller at a time.
void work_pool_run(WorkJob job, void* arg, i32 helpers);
