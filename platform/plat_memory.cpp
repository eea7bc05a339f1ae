/*
 * Wraps mmap, munmap, madvise and mprotect for one anonymous private mapping; a failed reservation
 * is noted through plat_failure_note with the system's error text and returns null.
 */
#include "platform/plat_memory.h"

#include "platform/plat_failure.h"

#include <cerrno>
#include <cstring>
#include <sys/mman.h>

void* plat_region_reserve(std::size_t size)
{
    // MAP_NORESERVE sets no swap aside up front, so a large reservation can succeed and pages are
    // committed only when first touched.
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p != MAP_FAILED)
        return p;
    plat_failure_note("memory reservation", std::strerror(errno));
    return nullptr;
}

void plat_region_release(void* base, std::size_t size)
{
    if (base)
        munmap(base, size);
}

void plat_region_discard(void* start, std::size_t size)
{
    if (start && size)
        madvise(start, size, MADV_DONTNEED);
}

void plat_region_guard(void* start, std::size_t size)
{
    if (start && size)
        mprotect(start, size, PROT_NONE);
}
