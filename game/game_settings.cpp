/*
 * Loads and saves the settings table, choosing the row set by whether the first device capability
 * word is nonzero, and pushes the saved effects volume to the audio service before every write.
 */
#include "game/game_settings.h"

#include "audio/audio_services.h"
#include "core/settings.h"
#include "display/disp_services.h"
#include "game/game_services.h"
#include "render/render_services.h"

u16 gSaveEffectsVolume;

static bool software_device_open()
{
    return gDeviceCaps[0] != 0;
}

void settings_load()
{
    settings_read(software_device_open());
}

void settings_save()
{
    gAudio.snd_set_effects_volume(gSaveEffectsVolume, 128);
    settings_write(software_device_open());
}

void app_reset_language()
{
    gLanguageSetting = 0;
}

void app_reset_level_state()
{
    gRender.world_reset_view_state();
}
