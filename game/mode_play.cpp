// The play and demo modes: entering a level, the in-game frame that the
// front-end backdrops run too, and how a level or a demo ends.
#include <cstdio>

#include "audio/audio_services.h"
#include "core/frame_clock.h"
#include "game/mode.h"
#include "game/mode_handlers.h"
#include "game/mode_play.h"
#include "game/pad_play.h"
#include "game/play_exit.h"
#include "game/save.h"
#include "input/demo.h"
#include "input/input_devices.h"
#include "input/pad.h"
#include "render/render_services.h"
#include "world/world_services.h"

// Runs the play and demo modes. mode_play_enter sets up the level: a replay restores the region in
// place, and any other entry may show a loading picture and then loads the wad. mode_play_frame is
// the per-frame work, which the options backdrop also runs. mode_play_update turns an exit code
// found by play_exit_find, or a held quit pair, into a fade and a next mode. The demo shares the
// entry and frame but ends on a device press or when fewer than kDemoRecordsAtEnd records remain.
// Restart and play-to-title are one-step bridges back to play or the title.
const DemoLevel gDemoLevels[kDemoLevels] = {{0, 1, 1, 1}, {0, 1, 2, 1}, {0, 1, 7, 2}};
u32 gDemoTableIndex;
// Counts the frames in a row that the quit pair has been held; any frame without it resets the
// count.
u32 gQuitHoldFrames;
// Counts the ticks run so far in the current frame, from 0 up to gFrameTicks.
u32 gTickInFrame;

namespace {

// Both bits must be held together for a frame to count towards the quit.
constexpr u32 kPadQuitButtons = 0x01 | 0x08;
constexpr u32 kPadPauseButton = 0x08;
constexpr u32 kPadTextButtons = 0x1000 | 0x2000 | 0x4000 | 0x8000;
constexpr u32 kQuitHoldFrames = 30;
constexpr i32 kDemoRecordsAtEnd = 30;
constexpr u32 kFrontEndWad = 3;
constexpr u8 kEffectSelect = 129;

void play_toggle_pause()
{
    gAudio.snd_set_effects_volume(gSaveEffectsVolume, 128);
    gAudio.snd_play_effect(nullptr, kEffectSelect, SND_FLAG_FRONT_END);
    // Unpausing restores the held-button state saved when the pause began.
    if (gPaused) {
        gPaused = 0;
        gMenuButtons = gPauseSavedButtons;
        gAudio.snd_resume_all();
        return;
    }
    gPaused = 1;
    gGameFlow.hud_open_pause_menu();
    // The pause menu may clear gPaused at once; the pause is then undone on the spot and the sound
    // is never paused.
    if (gPaused) {
        gAudio.snd_pause_all();
        gPauseSavedButtons = gMenuButtons;
    } else {
        gMenuButtons = gPauseSavedButtons;
        gAudio.snd_resume_all();
    }
}

// The text-box advance and the pause key, in play only.
void play_buttons()
{
    bool faded_in = gRender.screen_get_transition_done() != 0;
    // Any of the text buttons advances an open text box, but only once the screen has faded in and
    // only when boxes do not advance on their own.
    if ((gPadPressed & kPadTextButtons) && faded_in && !gTextAutoAdvance && (textbox_is_open(1) || textbox_is_open(2))) {
        gTextBox.advance = 1;
        gPagedTextBox.advance = 1;
    }
    // A gPaused of 2 blocks the pause key entirely.
    if (!(gPadPressed & kPadPauseButton) || !faded_in || gPaused == 2)
        return;
    // With the paged box open, the pause key advances the box instead of pausing.
    if (textbox_is_open(2)) {
        if (!gTextAutoAdvance)
            gPagedTextBox.advance = 1;
        return;
    }
    // There is no pause on the front-end wad, while the level-start panel is up, or while a
    // letterbox shows.
    if (Zvk.DB.Type != kFrontEndWad && !show_level_start_info && gLetterboxHeight == 0)
        play_toggle_pause();
}

}  // namespace

void mode_play_enter()
{
    // Only real play records the map-select cursor, whose level counts from 0 against Zvk.DB.Level
    // counting from 1. gFindCount survives only when the level and map are the highest reached.
    if (gGameMode == MODE_PLAY) {
        gMapSelLevel = static_cast<u16>(Zvk.DB.Level - 1);
        gMapSelMap = static_cast<u16>(Zvk.DB.Map);
        if (Zvk.DB.Level != gHighestLevel || Zvk.DB.Map != gHighestMap)
            gFindCount = 0;
    }
    vm_clear_globals();
    // A panel left up by the level before would block the pause key until a
    // script of this one cleared it; this level's scripts set it again.
    show_level_start_info = 0;
    // Demos skip the intro movie; the name is built as for the outro, e.g. "123INTRO.DAT".
    if (gGameMode != MODE_DEMO) {
        char movie[32];
        std::snprintf(movie, sizeof movie, "%u%u%uINTRO.DAT", Zvk.DB.Tribe, Zvk.DB.Level, Zvk.DB.Map);
        gGameFlow.movie_play(movie);
    }
    // A replay keeps the loaded wad, restores the region and restarts the strats.
    if (gPlayExitCode == PLAY_EXIT_REPLAY) {
        gRender.world_restore_region();
        if (gMap)
            strat_pool_init(gMap);
        gAudio.snd_stop_all_effects();
    } else {
        // The loading picture shows only in play or demo and never for the front-end wad. Type is
        // then forced to 0 so the level's own wad loads.
        if ((gGameMode == MODE_PLAY || gGameMode == MODE_DEMO) && Zvk.DB.Type != kFrontEndWad)
            mode_show_loading_screen();
        Zvk.DB.Type = 0;
        // A failed load returns with the exit code, the pause state and the HUD left as they were.
        if (!mode_load_wad(static_cast<i32>(Zvk.DB.Tribe), static_cast<i32>(Zvk.DB.Level),
                           static_cast<i32>(Zvk.DB.Map), 0))
            return;
    }
    gPlayExitCode = PLAY_EXIT_NONE;
    // Without a map, none of the strats, the camera or the level progress are reset.
    if (gMap) {
        strat_pool_init(gMap);
        strat_camera_reset();
        save_reset_level_progress();
    }
    gPaused = 0;
    hud_letterbox_reset();
    gGameFlow.hud_reset(0);
    gRender.screen_start_transition(2);
    gTitleIdleStart = gFrameClock;
}

void mode_demo_enter()
{
    gTitleIdleStart = gFrameClock;
    mode_play_enter();
}

// Draws the level's picture with a centred grey text line and presents it at once, outside the
// normal frame. The picture is freed before returning.
void mode_show_loading_screen()
{
    char name[32];
    std::snprintf(name, sizeof name, "T1%u%u.COR", Zvk.DB.Level, Zvk.DB.Map);
    gRender.render_draw_overlay_now();
    gRender.pic_load(name);
    gRender.pic_show();
    gRender.text_print_centred_grey(ui_text(147), 200);
    gRender.render_draw_overlay_now();
    gRender.render_present();
    gRender.pic_free();
}

void mode_play_frame()
{
    if (!gPaused)
        gRender.texanim_update();
    // The last argument is true in every mode but play.
    input_update_held(gShell.keys, gShell.joy_state, gGameMode != MODE_PLAY);
    // Play reads the pad and passes whether it is paused; every other mode reads the menu keys.
    if (gGameMode == MODE_PLAY)
        pad_read_devices(gPaused ? 1 : 0);
    else
        input_read_menu_keys();
    gGameFlow.hud_frame();
    if (show_level_start_info)
        gGameFlow.front_draw_statistics(1);
    gRender.zone_update_visibility();
    if (gGameMode == MODE_PLAY)
        play_buttons();
    textbox_update_all();
    // A letterbox request always ends a pause.
    if (gLetterboxRequest)
        gPaused = 0;
    input_update_edges();
    // Unpaused, the world advances gFrameTicks steps per frame, refreshing the raw edges on each
    // step and, in a demo, re-reading the pad devices. Paused, only the raw edges are refreshed.
    if (!gPaused) {
        gTickInFrame = 0;
        for (i32 tick = 0; tick < gFrameTicks; tick++) {
            if (gGameMode == MODE_DEMO)
                pad_read_devices(0);
            input_update_raw_edges();
            strat_update_all();
            fx_update_particles();
            gTickInFrame++;
        }
    } else {
        input_update_raw_edges();
    }
    strat_camera_to_listener();
    // Visibility is worked out again after the camera moves to the listener.
    gRender.zone_update_visibility();
}

i32 mode_play_update()
{
    if (!gRender.screen_transition_running()) {
        // An exit code found in the table starts its fade. A finished level asks
        // mode_pick_after_level for the target; every other code uses the table's next mode.
        if (const PlayExit* exit = play_exit_find(gPlayExitCode)) {
            gRender.screen_start_transition(exit->fade_kind);
            gModeAfterFade = exit->code == PLAY_EXIT_LEVEL_DONE ? mode_pick_after_level() : exit->next_mode;
        }
        // The quit pair counts only when gPadSourceState is 2 or more. The fade starts once, on
        // the frame the count reaches 30; holding longer counts on without starting another fade.
        if (gPadSourceState < 2 || (gPadButtons & kPadQuitButtons) != kPadQuitButtons) {
            gQuitHoldFrames = 0;
        } else if (++gQuitHoldFrames == kQuitHoldFrames) {
            gRender.screen_start_transition(1);
            gModeAfterFade = MODE_TITLE;
        }
        return 0;
    }
    if (!gRender.screen_get_transition_done())
        return 0;
    gRender.screen_tint_off();
    // A finished level picks its target again after the fade, this time through the saved variant.
    if (gPlayExitCode == PLAY_EXIT_LEVEL_DONE)
        gModeAfterFade = mode_pick_after_level_saved();
    // PLAY_EXIT_HOLD keeps the mode after the fade has finished, returning 0 each frame until the
    // code changes.
    if (gPlayExitCode == PLAY_EXIT_HOLD)
        return 0;
    mode_leave(gModeAfterFade);
    return 1;
}

i32 mode_demo_update()
{
    if (!gRender.screen_transition_running()) {
        // The demo runs on while at least kDemoRecordsAtEnd records remain and no device is
        // pressed. Otherwise it fades out, playing the select effect only when a pad button is
        // held.
        if (gDemoLeft >= kDemoRecordsAtEnd && !input_find_pressed_device())
            return 0;
        gRender.screen_start_transition(1);
        if (gPadButtons)
            gAudio.snd_play_effect(nullptr, kEffectSelect, SND_FLAG_FRONT_END);
        return 0;
    }
    if (!gRender.screen_get_transition_done())
        return 0;
    // The title is entered with tribe, level and map reset to 1 on the normal wad.
    Zvk.DB.Tribe = Zvk.DB.Level = Zvk.DB.Map = 1;
    Zvk.DB.Type = 0;
    gModeAfterFade = MODE_TITLE;
    mode_leave(MODE_TITLE);
    return 1;
}

void mode_restart_enter()
{
    gPlayExitCode = PLAY_EXIT_NONE;
}

i32 mode_restart_update()
{
    // Restart does nothing but hand over to play. Its entry cleared the exit code, so play's entry
    // loads the level afresh instead of replaying it.
    gGameMode = MODE_PLAY;
    return 1;
}

i32 mode_play_to_title_update()
{
    // Only the fade being done is checked here, not whether one is running.
    if (!gRender.screen_get_transition_done())
        return 0;
    gGameMode = MODE_TITLE;
    return 1;
}
