/*
 * Gives each debug line to the installed hook, or else to stderr when an environment variable,
 * read once, is set.
 */
#include "platform/plat_debug.h"

#include <cstdio>
#include <cstdlib>

static PlatDebugHook sHook;

void plat_debug_output(const char* line)
{
    if (sHook) {
        sHook(line);
        return;
    }
    static const bool to_stderr = std::getenv("OSTREVANE_DEBUG") != nullptr;
    if (to_stderr)
        std::fputs(line, stderr);
}

void plat_debug_set_hook(PlatDebugHook hook)
{
    sHook = hook;
}

