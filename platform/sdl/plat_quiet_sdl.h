#pragma once
// Keeps the libraries' own chatter off standard error, where the program's
// own lines go: ALSA's errors (SDL tries it for sound even where there is no
// card) go to the debugger channel, and OpenAL Soft logs nothing unless
// ALSOFT_LOGLEVEL asks. Called before SDL or OpenAL starts.
void plat_sdl_quiet_libraries();
