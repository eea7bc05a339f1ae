// The outro after a completed level: its movie, the statistics and the
// save prompt, then the next level, the map select or the credits.
#include <cstdio>

#include "audio/audio_services.h"
#include "core/debug.h"
#include "game/mode.h"
#include "game/mode_handlers.h"
#include "game/mode_outro.h"
#include "game/mode_title.h"
#include "game/save.h"
#include "game/save_menu.h"
#include "input/input_devices.h"
#include "input/pad.h"
#include "render/render_services.h"

// Runs the outro after a completed level. Entry plays the level's outro movie, loads the front-end
// wad and the level's picture, and records the level to resume. The update offers Enter to save
// and go on, or Escape to open an "Are You Sure?" box that goes on without saving. Going on starts
// a fade out and picks the next mode with mode_outro_next. When the fade finishes, music and
// speech stop and gGameMode takes that mode, or the credits after level 8, map 6.
u32 gOutroConfirmOpen;
u32 gOutroConfirmYes;
u32 gOutroSaveFailed;

namespace {

constexpr u8 kBlack[3] = {0, 0, 0};

constexpr u32 kKeyLeft = 0x80, kKeyRight = 0x20, kKeyEnter = 0x4000, kKeyEscape = 0x1000;
constexpr u8 kEffectMove = 128, kEffectSelect = 129;

void effect(u8 id)
{
    gAudio.snd_play_effect(nullptr, id, SND_FLAG_FRONT_END);
}

// A save needs a slot. A failed write keeps the old file and the player on
// the prompt, told why; false then.
bool outro_save()
{
    // Having no slot counts as success, so the player can still go on.
    if (gSaveSlotIndex < 0) {
        debug_print("outro: no slot selected, nothing saved\n");
        return true;
    }
    save_capture_slot();
    // Any non-zero result from save_write_slot is a failure. The flag holds until the next save
    // attempt or the next entry.
    gOutroSaveFailed = save_write_slot() != 0;
    if (gOutroSaveFailed)
        debug_print("outro: saving slot %d failed, the old save is kept\n", gSaveSlotIndex);
    return !gOutroSaveFailed;
}

void outro_leave()
{
    gRender.screen_start_transition(1);
    mode_outro_next();
}

}  // namespace

void mode_outro_next()
{
    // Any gReturnToMapSelect value other than 1 sends the player on to play.
    if (gReturnToMapSelect != 1) {
        gModeAfterFade = MODE_PLAY;
        gPlayExitCode = PLAY_EXIT_AFTER_OUTRO;
    } else {
        gModeAfterFade = MODE_MAP_SELECT;
    }
}

void mode_outro_enter()
{
    gAudio.stream_reset_speech();
    debug_print("Clear all Streams\n");
    char name[32];
    // Tribe 1, level 2 and map 3 give "123OUTRO.DAT". Each number is printed in full, so a
    // two-digit value lengthens the name.
    std::snprintf(name, sizeof name, "%u%u%uOUTRO.DAT", gCompletedTribe, gCompletedLevel, gCompletedMap);
    gGameFlow.movie_play(name);
    gRender.render_set_clear_colour(kBlack);
    // On a failed load the picture, the resume fields and the confirmation state are left as they
    // were.
    if (!mode_load_wad(0, 0, 998, 3))
        return;
    gRender.screen_start_transition(2);
    // This name uses only the level and map: level 2, map 3 gives "T123.COR".
    std::snprintf(name, sizeof name, "T1%u%u.COR", gCompletedLevel, gCompletedMap);
    gRender.pic_load(name);
    gResumeTribe = Zvk.DB.Tribe;
    gResumeLevel = Zvk.DB.Level;
    gResumeMap = Zvk.DB.Map;
    gResumeType = Zvk.DB.Type;
    gOutroConfirmOpen = 0;
    gOutroConfirmYes = 0;
    gOutroSaveFailed = 0;
}

void mode_outro_draw()
{
    input_update_edges();
    input_update_raw_edges();
    gPaused = 1;
    gGameFlow.front_draw_statistics(0);
    input_update_held(gShell.keys, gShell.joy_state, true);
    input_read_menu_keys();
}

i32 mode_outro_update()
{
    // Keys are read only while no fade runs; a running fade goes straight to the finish check
    // below.
    if (!gRender.screen_transition_running()) {
        // Escape opens the box with No lit. Enter saves first and leaves only when outro_save
        // succeeds, so a failed write keeps the prompt up.
        if (!gOutroConfirmOpen) {
            if (gMenuPressed & kKeyEscape) {
                gOutroConfirmOpen = 1;
                gOutroConfirmYes = 0;
                effect(kEffectSelect);
            } else if (gMenuPressed & kKeyEnter) {
                effect(kEffectSelect);
                save_menu_begin_save();
                if (outro_save()) {
                    effect(kEffectSelect);
                    outro_leave();
                }
            }
            return 0;
        }
        // Left and Right each flip the answer, so pressing both in one frame flips it once.
        if (gMenuPressed & (kKeyLeft | kKeyRight)) {
            gOutroConfirmYes = !gOutroConfirmYes;
            effect(kEffectMove);
        }
        if (gMenuPressed & kKeyEnter) {
            effect(kEffectSelect);
            // Enter on No closes the box; on Yes the player goes on without saving.
            if (!gOutroConfirmYes) {
                gOutroConfirmOpen = 0;
            } else {
                effect(kEffectSelect);
                outro_leave();
            }
        }
        return 0;
    }
    if (!gRender.screen_get_transition_done())
        return 0;
    gAudio.stream_stop_music();
    gModeMusicTrack = 0;
    gAudio.stream_stop_speech(0);
    gRender.pic_free();
    // Clears the mark that the map select's back confirmation sets.
    gSlotsFromFrontEnd = 0;
    // Only level 8, map 6 overrides the choice from mode_outro_next, sending the player to the
    // credits.
    if (gCompletedLevel == 8 && gCompletedMap == 6)
        gModeAfterFade = MODE_CREDITS;
    gGameMode = gModeAfterFade;
    return 1;
}
