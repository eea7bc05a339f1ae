#pragma once
// The movie player: a movie file from "movies" played full screen, with the
// game's sound system shut down around it; Escape ends it.
#include "platform/plat_movie.h"
#include "platform/plat_types.h"

// Two names of 9 bytes each: a name beginning with `from` plays `to` + ".DAT".
struct MovieAlias {
    char from[9];
    char to[9];
};
constexpr u32 kMovieAliasCount = 2;
extern const MovieAlias gMovieAliases[kMovieAliasCount];

// 0 when equal: the first characters match, and so does every character
// until either name ends (a name that begins the other counts as equal).
i32 movie_name_matches(const char* a, const char* b);
// Applies the alias table, clears gMovieFailed and plays the file.
void movie_play(const char* name);
// Finds, opens, runs and closes one movie; the sound system is shut down
// for it (unless the file is missing) and started again after.
void movie_play_file(const char* name);
// PLAT_OK and the movie, else the failure (written to the debug log).
u32 movie_open(const char* path, PlatMovie** out);
// The frame loop on the screen's back buffer: gMovieFailed is 1 unless the
// movie played to its end or Escape ended it.
u32 movie_run(PlatMovie* movie);
