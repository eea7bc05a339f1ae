#pragma once
// Movie files: opened by content (no format is forced), their video scaled
// frame by frame into a 16- or 32-bit pixel rectangle, paced by the frames'
// timestamps on the platform clock, and their audio (when there is any)
// played on the sound output, which the game's own sound system leaves free
// while a movie runs.
#include "platform/plat_display.h"
#include "platform/plat_types.h"

struct PlatMovie;

// Open results besides PLAT_OK.
enum : u32 {
    // The build has no movie decoder.
    PLAT_MOVIE_UNSUPPORTED = 0x80040265,
    // The file is missing, cannot be demuxed, or holds no decodable video.
    PLAT_MOVIE_BAD_FILE = 0x80040216,
    // The first picture runs on past what any picture can need while the
    // file is opened (see MOVIE_TOO_LARGE).
    PLAT_MOVIE_TOO_LARGE = 0x8007000E,
};

enum PlatMovieFrame : u32 {
    MOVIE_FRAME = 0, // a frame is in the target
    MOVIE_END = 1,   // the stream ended; nothing was written
    MOVIE_ERROR = 2, // the frame could not be decoded or scaled
    // A picture ran on past what its size can need (eight times its
    // pixels' bytes, 4 MB at least): reading stopped there, so a movie
    // never holds more, and the movie ends.
    MOVIE_TOO_LARGE = 3,
};

// Where a frame goes: `pixels` is the rectangle's top-left pixel, `pitch`
// the bytes from one row to the next. The format's bit count and masks pick
// the layout: 16-bit RGB 565 or 555, or 32-bit 0x00RRGGBB.
struct PlatMovieTarget {
    u8* pixels;
    u32 pitch;
    u32 width;
    u32 height;
    PlatPixelFormat format;
};

// PLAT_OK and the movie in `out`, else a failure and null.
u32 plat_movie_open(const char* path, PlatMovie** out);
// Starts the clock (and the sound output, when the movie has audio).
void plat_movie_start(PlatMovie* movie);
// Waits until the next frame is due, then scales it into the target; a late
// frame is shown at once, and the sound, read ahead, plays on meanwhile. At
// the end of the stream, waits until the last frame's time has passed. A
// quit request (plat_quit.h) ends either wait.
PlatMovieFrame plat_movie_next_frame(PlatMovie* movie, const PlatMovieTarget* target);
// After MOVIE_END, the sound the output still holds plays out, a slice of
// at most kWaitSliceMs (plat_window.h) a call, so the caller reads its keys
// between calls: true while some is left; false once the output has taken
// it (or has stopped asking for it), at a quit request, or without sound.
bool plat_movie_play_out(PlatMovie* movie);
// Fades the sound out and stops the sound output; the movie can only be
// closed after it.
void plat_movie_stop(PlatMovie* movie);
void plat_movie_close(PlatMovie* movie);
