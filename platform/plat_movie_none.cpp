// A build without FFmpeg: no movie opens, and the game goes on without them.
#include "platform/plat_movie.h"

u32 plat_movie_open(const char*, PlatMovie** out)
{
    *out = nullptr;
    return PLAT_MOVIE_UNSUPPORTED;
}

void plat_movie_start(PlatMovie*) {}

PlatMovieFrame plat_movie_next_frame(PlatMovie*, const PlatMovieTarget*)
{
    return MOVIE_ERROR;
}

bool plat_movie_play_out(PlatMovie*)
{
    return false;
}

void plat_movie_stop(PlatMovie*) {}

void plat_movie_close(PlatMovie*) {}
