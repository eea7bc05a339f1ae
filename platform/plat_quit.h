#pragma once
// A quit request: SIGTERM, SIGINT or the window's close. It is noted, never
// acted on where it arrives: every wait ends at once when it is set (but the
// sound device's short close fade, so the sound is not cut at full level),
// and the window layer turns a signal into a close message for the window,
// so the program ends through its orderly shut-down.
#include "platform/plat_types.h"

// Watches SIGTERM and SIGINT (each where it is not ignored) and forgets an
// earlier request: the SDL back end's plat_init does this before anything
// else, so a signal during start-up is a request too.
void plat_quit_watch_signals();
// Puts the earlier handlers back.
void plat_quit_unwatch_signals();
// Notes a request (a close from the system).
void plat_quit_request();
// True from a request until the next plat_quit_watch_signals or
// plat_quit_forget; a close still waiting in the system's queue counts.
bool plat_quit_requested();
void plat_quit_forget();
// True once for each signal that arrived since the last call.
bool plat_quit_take_signal();
