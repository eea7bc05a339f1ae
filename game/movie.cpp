// The movie player. Frames are scaled straight into the destination
// rectangle of the back buffer and shown by a flip; the window's events are
// pumped between frames and left queued for the game. Escape or a quit
// request ends a movie after the frame shown, or while its sound plays out
// after the last one.
#include "game/movie.h"

#include "audio/audio_services.h"
#include "core/debug.h"
#include "core/file_find.h"
#include "display/disp_open.h"
#include "game/game_services.h"
#include "input/input_devices.h"
#include "platform/plat_quit.h"
#include "platform/plat_window.h"

#include <cstdio>
#include <cstring>

const MovieAlias gMovieAliases[kMovieAliasCount] = {
    {"132INTRO", "131INTRO"},
    {"133INTRO", "131INTRO"},
};

namespace {
const char* const kTooLarge = "movie: a picture runs past what its size can need; the movie ends";

// The whole screen; wider than 320 pixels, the centre three quarters.
PlatRect dest_rect(u32 width, u32 height)
{
    PlatRect r{0, 0, i32(width), i32(height)};
    if (width > 320) {
        r.left = i32(width / 8);
        r.right = i32(width - width / 8);
        r.top = i32(height / 8);
        r.bottom = i32(height - height / 8);
    }
    return r;
}

// Black on the screen, shown.
void screen_clear(PlatSurface* screen)
{
    plat_surface_fill(screen, nullptr, 0);
    plat_flip(gPrimarySurface, screen, true);
}

// One frame into the rectangle of the locked screen.
PlatMovieFrame frame_into(PlatMovie* movie, PlatSurface* screen)
{
    PlatLock lock;
    if (u32 r = plat_surface_lock(screen, true, &lock)) {
        debug_print("movie: plat_surface_lock(screen) failed with 0x%8.8X", r);
        return MOVIE_ERROR;
    }
    PlatRect rect = dest_rect(lock.width, lock.height);
    PlatMovieTarget target{};
    target.pixels = lock.bits + size_t(rect.top) * lock.pitch + size_t(rect.left) * (lock.bpp / 8);
    target.pitch = lock.pitch;
    target.width = u32(rect.right - rect.left);
    target.height = u32(rect.bottom - rect.top);
    plat_surface_pixel_format(screen, &target.format);
    PlatMovieFrame f = plat_movie_next_frame(movie, &target);
    plat_surface_unlock(screen);
    if (f == MOVIE_ERROR)
        debug_print("movie: plat_movie_next_frame failed");
    if (f == MOVIE_TOO_LARGE)
        debug_print("%s", kTooLarge);
    return f;
}

// The window's events pumped and the keys read: true when Escape is down or
// a quit was requested.
bool stop_asked(u8* keys, u8* joy_state)
{
    plat_pump_events();
    input_poll_devices(keys, joy_state);
    return (keys[KEY_ESCAPE] & KEY_PRESSED) || plat_quit_requested();
}
}

i32 movie_name_matches(const char* a, const char* b)
{
    if (*a != *b)
        return 1;
    for (; *a && *b; ++a, ++b)
        if (*a != *b)
            return 1;
    return 0;
}

void movie_play(const char* name)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%s", name ? name : "");
    for (const MovieAlias& alias : gMovieAliases) {
        if (movie_name_matches(buffer, alias.from) == 0) {
            std::snprintf(buffer, sizeof buffer, "%.8s.DAT", alias.to);
            break;
        }
    }
    gMovieFailed = 0;
    movie_play_file(buffer);
}

void movie_play_file(const char* name)
{
    // After a quit request a movie would end at its first frame.
    if (plat_quit_requested())
        return;
    const char* found = file_find_path("movies", name);
    if (!found)
        return;
    char path[kDataPathSize];
    std::snprintf(path, sizeof path, "%s", found);
    gAudio.snd_shutdown();
    PlatMovie* movie = nullptr;
    if (movie_open(path, &movie) == PLAT_OK) {
        movie_run(movie);
        plat_movie_close(movie);
    }
    // A quit request ended the movie: the shut-down follows, and the sound
    // would only start to be stopped again.
    if (!plat_quit_requested())
        gAudio.snd_start();
}

u32 movie_open(const char* path, PlatMovie** out)
{
    u32 r = plat_movie_open(path, out);
    if (r == PLAT_MOVIE_TOO_LARGE)
        debug_print("%s", kTooLarge);
    else if (r != PLAT_OK)
        debug_print("movie: plat_movie_open(%s) failed with 0x%8.8X", path, r);
    return r;
}

u32 movie_run(PlatMovie* movie)
{
    gMovieFailed = 1;
    PlatSurface* screen = gBackBuffer ? gBackBuffer : gRenderTarget;
    if (!gDisplayOpen || !gPrimarySurface || !screen) {
        debug_print("movie: no screen to play on");
        return PLAT_ERR_GENERIC;
    }
    plat_movie_start(movie);
    plat_cursor_show(false);
    screen_clear(screen);
    u8 keys[KEY_COUNT] = {};
    u8 joy_state[80];
    u32 result = PLAT_OK;
    for (;;) {
        PlatMovieFrame f = frame_into(movie, screen);
        if (f == MOVIE_END) {
            // The sound the output holds plays out, and the keys are read
            // meanwhile as between frames.
            while (plat_movie_play_out(movie) && !stop_asked(keys, joy_state)) {
            }
            break;
        }
        if (f == MOVIE_ERROR || f == MOVIE_TOO_LARGE) {
            result = PLAT_ERR_GENERIC;
            break;
        }
        if (u32 r = plat_flip(gPrimarySurface, screen, true)) {
            debug_print("movie: plat_flip failed with 0x%8.8X", r);
            result = r;
            break;
        }
        if (stop_asked(keys, joy_state))
            break;
    }
    if (result == PLAT_OK)
        gMovieFailed = 0;
    plat_movie_stop(movie);
    screen_clear(screen);
    plat_cursor_show(true);
    return result;
}
