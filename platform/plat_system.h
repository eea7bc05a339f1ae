#pragma once
// Start and stop of the platform back end (SDL or headless).

// Returns false when the back end cannot start.
bool plat_init();
void plat_shutdown();
// "sdl" or "headless".
const char* plat_backend_name();

// What the program says when its display goes away for good (the X server
// was killed, the session ended). The back end calls it once, with the sound
// device's thread already stopped, and then ends the process with status 1
// without the libraries' teardown. Null says nothing.
using PlatDisplayLost = void (*)();
void plat_set_display_lost(PlatDisplayLost say);

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// no file or connection the program opens later takes one of those numbers
// and receives what is written to standard output or error. Runs first in
// main, before anything is opened; false when one could not be opened.
bool plat_keep_std_descriptors();
