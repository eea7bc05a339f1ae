#pragma once
// Start and stop of the platform back end (SDL or headless).

// Returns false when the back end cannot start.
bool plat_init();
void plat_shutdown();
// "sdl" or "headless".
const char* plat_backend_name();

// What the program says when its display fails for good: the X server went
// away (killed, the session ended), or refused a request (another client
// destroyed the window). The back end calls it once with what happened
// ("the display was lost", "the display reported an error (BadDrawable)"),
// the sound device's thread already stopped, and then ends the process with
// status 1 without the libraries' teardown. Null says nothing.
using PlatDisplayFailed = void (*)(const char* what);
void plat_set_display_failed(PlatDisplayFailed say);

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// no file or connection the program opens later takes one of those numbers
// and receives what is written to standard output or error. Runs first in
// main, before anything is opened; false when one could not be opened.
bool plat_keep_std_descriptors();
// Ignores SIGXFSZ, whose default ends the process: a write past the file-size
// limit (`ulimit -f`) then fails with EFBIG and takes the path a full disk
// takes (said, the game goes on). Runs first in every program that writes
// files.
void plat_ignore_file_size_signal();
