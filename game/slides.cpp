// The slideshow. Each narration gets slot 1 to itself: the slot is emptied
// before every picture's narration, and the wait for it ends when it does,
// or at its length plus a second should its channel never report the end.
#include "game/slides.h"

#include "audio/audio_services.h"
#include "core/file_find.h"
#include "core/sat_convert.h"
#include "core/settings_range.h"
#include "display/disp_open.h"
#include "display/surface_bitmap.h"
#include "platform/plat_clock.h"
#include "platform/plat_quit.h"
#include "platform/plat_window.h"
#include "render/render_services.h"

#include <cmath>
#include <cstdio>

namespace {
constexpr u32 kNarrationMarginMs = 1000;

// Null when the display is closed (the closing show after a shut-down).
PlatSurface* load_picture(const char* folder, i32 n)
{
    if (!gDisplayOpen || !gDirectDraw)
        return nullptr;
    char name[32];
    std::snprintf(name, sizeof name, "%s%03d.bmp", folder, n);
    const char* path = file_find_path(folder, name);
    if (!path)
        return nullptr;
    return surface_load_bitmap(gDirectDraw, path, gScreenMetrics.width, gScreenMetrics.height);
}

u32 narration_limit_ms()
{
    u32 ms = gAudio.stream_get_slot_ms(1);
    return ms > 0xFFFFFFFFu - kNarrationMarginMs ? 0xFFFFFFFFu : ms + kNarrationMarginMs;
}

// Sound updates, with the window's events pumped and left queued, until
// `done`, more than `limit_ms` have passed or a quit is requested; between
// updates the wait sleeps until an event comes, a slice at most.
void wait(u32 limit_ms, bool (*done)())
{
    u32 start = plat_ms_time();
    do {
        gAudio.snd_update();
        plat_pump_events();
    } while (!(done && done()) && plat_wait_event_within(start, limit_ms));
}
}

u32 slides_delay_ms()
{
    return sat_cast<u32>(std::trunc(double(settings_range_read("FrameAdvanceDelay", 1.0f))) * 1000.0);
}

void slides_play(i32 opening)
{
    // After a quit request each picture's wait would end at once: the show
    // starts nothing, and one that runs stops at the picture shown.
    if (plat_quit_requested())
        return;
    const char* folder = opening ? "In" : "Out";
    u32 delay = slides_delay_ms();
    // Stopped as well as forgotten: a slot forgotten while it plays would
    // keep its channel on a sample the next file overwrites.
    gAudio.stream_clear_slot(0);
    gAudio.stream_clear_slot(1);
    char name[64];
    std::snprintf(name, sizeof name, "%s\\%s.wav", folder, folder);
    gAudio.stream_play_slot_file(name, 0, 1);
    for (i32 n = 1; !plat_quit_requested(); ++n) {
        PlatSurface* picture = load_picture(folder, n);
        if (!picture)
            return;
        gRender.render_blit_backdrop(picture);
        gAudio.stream_clear_slot(1);
        std::snprintf(name, sizeof name, "%s\\%s%03d.wav", folder, folder, n);
        bool narrated = gAudio.stream_play_slot_file(name, 1, 0) != 0;
        gRender.render_present();
        plat_surface_release(picture);
        if (narrated)
            wait(narration_limit_ms(), [] { return gAudio.stream_get_slot_state(1) == 0; });
        else
            wait(delay, nullptr);
    }
}
