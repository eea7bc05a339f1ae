#pragma once
// The SDL sound device, for the back end's own last words.

// Holds the device so that its callback is not running and never runs
// again; the process is about to end without closing it.
void plat_audio_sdl_halt();
