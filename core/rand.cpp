#include "core/rand.h"

static u32 sRandState = 1;

void rand_seed(u32 seed)
{
    sRandState = seed;
}

// The classic runtime sequence: state * 214013 + 2531011, bits 16-30.
i32 rand_next()
{
    sRandState = sRandState * 214013u + 2531011u;
    return static_cast<i32>((sRandState >> 16) & 0x7FFF);
}
