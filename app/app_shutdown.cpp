// The orderly shut-down: the window's destruction, the quit command, a failed
// level load, render or display-mode change all end here, and it runs once.
#include "app/app.h"
#include "audio/audio_services.h"
#include "core/mem_pools.h"
#include "display/disp_enum.h"
#include "display/disp_open.h"
#include "game/game_services.h"
#include "input/input_devices.h"

void app_shutdown()
{
    if (gShutdownDone)
        return;
    input_release();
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
