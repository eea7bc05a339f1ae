// The pause menu's entry.
#include "game/hud_pause.h"

#include "audio/audio_services.h"
#include "game/menu.h"
#include "game/save.h"
#include "input/pad.h"

u32 gPauseMenuOpen;

void hud_capture_volumes()
{
    // Without a sound system the reads give 0, which would become the
    // player's volumes and reach the settings store at the next save.
    i32 mode = gAudio.snd_get_speaker_mode();
    if (mode == 0)
        return;
    gSaveSpeakerMode = static_cast<i16>(mode);
    gSaveEffectsVolume = static_cast<u16>(gAudio.snd_scale_by_effects_volume(128));
    gSaveMusicVolume = static_cast<u16>(gAudio.snd_scale_by_music_volume(128));
}

void hud_open_pause_menu()
{
    menu_open_options();
    gPauseMenuOpen = 1;
    hud_capture_volumes();
    for (u32& word : gPadFeedback)
        word = 0;
}
