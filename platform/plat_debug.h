#pragma once
// The debugger channel: trace lines from the engine. They go to stderr when
// OSTREVANE_DEBUG is set and are discarded otherwise; a test can take them.

#include <cstdio>

using PlatDebugHook = void (*)(const char* line);

void plat_debug_output(const char* line);
// Routes every line to `hook` instead (null restores the default).
void plat_debug_set_hook(PlatDebugHook hook);

