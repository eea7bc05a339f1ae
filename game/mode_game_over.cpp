// Game over: the eulogy movie, the card, and Continue (the same level
// again) or Quit (the title).
#include "audio/audio_services.h"
#include "core/frame_clock.h"
#include "game/mode.h"
#include "game/mode_game_over.h"
#include "game/mode_handlers.h"
#include "input/input_devices.h"
#include "input/pad.h"
#include "render/render_services.h"
#include "world/world_services.h"

// Runs the game-over screen. On entry it stops any current speech line, plays the eulogy movie,
// loads the card picture and the front-end wad, then fades in. Each frame the draw handler
// refreshes the menu key edges that the update reads. Up and Down move between Continue and Quit,
// Enter starts a fade out, and once the fade finishes the choice picks play or the title.
u8 gGameOverChoice;

namespace {

constexpr u8 kBlack[3] = {0, 0, 0};

constexpr u32 kKeyUp = 0x10, kKeyDown = 0x40, kKeyEnter = 0x4000;
constexpr u8 kEffectMove = 128, kEffectSelect = 129;
constexpr u32 kTextContinue = 88, kTextQuit = 92;

void effect(u8 id)
{
    gAudio.snd_play_effect(nullptr, id, SND_FLAG_FRONT_END);
}

}  // namespace

void mode_game_over_enter()
{
    if (gSpeechLine != -1)
        gAudio.stream_stop_speech(gSpeechLine);
    // Each entry starts on Continue.
    gGameOverChoice = 0;
    gRender.render_set_clear_colour(kBlack);
    gGameFlow.movie_play("EULOGY.DAT");
    gTitleIdleStart = gFrameClock;
    gRender.pic_load("GAMEOVER.COR");
    // A failed load has already shown its message and shut down, so the fade-in is skipped.
    if (!mode_load_wad(0, 0, 999, 3))
        return;
    gRender.screen_start_transition(2);
}

void mode_game_over_draw()
{
    input_update_held(gShell.keys, gShell.joy_state, true);
    input_read_menu_keys();
    input_update_edges();
}

i32 mode_game_over_update()
{
    // Up only acts from Quit and Down only from Continue, so pressing again at either end does
    // nothing and plays no sound.
    if ((gPadPressed & kKeyUp) && gGameOverChoice == 1) {
        gGameOverChoice = 0;
        effect(kEffectMove);
        gTitleIdleStart = gFrameClock;
    }
    if ((gPadPressed & kKeyDown) && gGameOverChoice == 0) {
        gGameOverChoice = 1;
        effect(kEffectMove);
        gTitleIdleStart = gFrameClock;
    }
    // Both labels are printed on every update, fades included; the selected one gets the larger
    // last argument.
    gRender.text_print_centred(ui_text(kTextContinue), 130, gGameOverChoice == 0 ? 160 : 80);
    gRender.text_print_centred(ui_text(kTextQuit), 150, gGameOverChoice == 1 ? 160 : 80);
    // Enter is only taken while no fade runs, so a press during the fade-in is ignored.
    if (!gRender.screen_transition_running()) {
        if (gPadPressed & kKeyEnter) {
            gRender.screen_start_transition(1);
            effect(kEffectSelect);
        }
        return 0;
    }
    if (!gRender.screen_get_transition_done())
        return 0;
    gRender.pic_free();
    gModeAfterFade = gGameOverChoice == 0 ? MODE_PLAY : MODE_TITLE;
    // mode_leave stops the sound and sets gGameMode to the chosen mode itself.
    mode_leave(gModeAfterFade);
    return 1;
}
