// The orderly shut-down: the window's destruction, the quit command, a failed
// level load, render or display-mode change all end here, and it runs once.
#include "app/app.h"
#include "audio/audio_services.h"
#include "core/mem_pools.h"
#include "display/disp_enum.h"
#include "display/disp_open.h"
#include "game/game_services.h"
#include "input/input_devices.h"
#include "world/level.h"

void app_shutdown()
{
    if (gShutdownDone)
        return;
    input_release();
    // The level's data dies with its arena below: the level is unloaded
    // first, so that no record (map, regions, texture and sound banks) is
    // left pointing into it or holding the device's surfaces.
    if (gLevel.loaded)
        level_unload(&gLevel);
    gAudio.snd_shutdown();
    mem_frame_destroy();
    mem_level_destroy();
    mem_heap_destroy();
    gGameFlow.mode_shutdown();
    disp_close();
    disp_free_drivers();
    gShutdownDone = 1;
    plat_msg_post_quit(0);
}
