// The boot and title modes: the new-game reset at boot, the title menu, its
// quit prompt, the idle time-out to the demos and the hidden features.
#include "audio/audio_services.h"
#include "core/frame_clock.h"
#include "game/input_sequences.h"
#include "game/mode.h"
#include "game/mode_handlers.h"
#include "game/mode_play.h"
#include "game/mode_title.h"
#include "game/save.h"
#include "input/input_bindings.h"
#include "input/pad.h"
#include "render/render_services.h"
#include "world/world_services.h"

u32 gQuitPromptOpen;
u32 gQuitPromptYes;
u32 gSlotsFromFrontEnd;

namespace {

constexpr u32 kKeyUp = 0x10, kKeyDown = 0x40, kKeyLeft = 0x80, kKeyRight = 0x20, kKeyEnter = 0x4000;
constexpr u8 kEffectMove = 128, kEffectSelect = 129;
constexpr u32 kFrontEndWad = 3;
// The third menu row and the cursor's upper bound; row 0 is Start Game, row 1 Options.
constexpr u32 kItemQuit = 2;

constexpr u32 kTextStartGame = 108, kTextOptions = 112, kTextQuit = 92;
constexpr u32 kTextYes = 94, kTextNo = 93, kTextAreYouSure = 97, kTextWantToQuit = 99;

void effect(u8 id)
{
    gAudio.snd_play_effect(nullptr, id, SND_FLAG_FRONT_END);
}

// The mode given here is read only once the fade completes, in mode_title_update.
void fade_to(i32 mode)
{
    gRender.screen_start_transition(1);
    gModeAfterFade = mode;
}

// Moves the cursor within 0 to 2, with the move sound and a restart of the idle time-out; Up is
// tested first, so from 0 both keys in one frame end on 1.
void title_cursor_keys()
{
    if ((gPadPressed & kKeyUp) && gTitleCursor > 0) {
        effect(kEffectMove);
        gTitleIdleStart = gFrameClock;
        gTitleCursor--;
    }
    if ((gPadPressed & kKeyDown) && gTitleCursor < kItemQuit) {
        effect(kEffectMove);
        gTitleIdleStart = gFrameClock;
        gTitleCursor++;
    }
}

// Runs while the prompt shows; the idle time restarts each frame, so the demos never start under
// it.
void title_prompt_keys()
{
    gTitleIdleStart = gFrameClock;
    confirm_left_right(gPadPressed, &gQuitPromptYes);
    if (!(gPadPressed & kKeyEnter))
        return;
    effect(kEffectSelect);
    // mode_title_update then falls to its cursor cases, where 2 gives MODE_QUIT.
    if (gQuitPromptYes)
        fade_to(MODE_PLAY);  // the cursor, on Quit, decides after the fade
    else
        gQuitPromptOpen = 0;
}

// Enter on Quit opens the prompt with No lit; any other Enter restarts the idle time first, so the
// time-out below cannot take that press.
void title_menu_keys()
{
    if (gPadPressed & kKeyEnter) {
        gTitleIdleStart = gFrameClock;
        if (gTitleCursor == kItemQuit) {
            effect(kEffectSelect);
            gQuitPromptYes = 0;
            gQuitPromptOpen = 1;
            return;
        }
    }
    // Idle longer than kTitleIdleCounts on gFrameClock, the title fades to the next demo, whose
    // row mode_title_update applies.
    if (gFrameClock - gTitleIdleStart > kTitleIdleCounts) {
        gTitleIdleStart = gFrameClock;
        gRender.screen_start_transition(1);
        Zvk.DB.Tribe = Zvk.DB.Level = Zvk.DB.Map = 1;
        gModeAfterFade = MODE_DEMO;
        return;
    }
    if (gPadPressed & kKeyEnter) {
        effect(kEffectSelect);
        // After the fade the cursor picks the mode: 0 the slot screen, 1 the options.
        fade_to(MODE_PLAY);
        return;
    }
    title_cursor_keys();
}

}  // namespace

void confirm_left_right(u32 pressed, u32* yes)
{
    if ((pressed & kKeyLeft) && !*yes) {
        *yes = 1;
        effect(kEffectMove);
    }
    if ((pressed & kKeyRight) && *yes) {
        *yes = 0;
        effect(kEffectMove);
    }
}

// Resets progress, reads the volumes from the settings and prepares the pad before the title runs.
void mode_boot_enter()
{
    gRender.screen_start_transition(0);
    save_reset_progress();
    save_read_volumes();
    gTitleCursor = 0;
    input_init_bindings();
    pad_init();
    pad_clear_edges();
    gPadButtons = 0;
}

void mode_boot_draw()
{
    // Queues the switch to the title once: while a switch is pending, later frames do nothing, and
    // a fade already running is not restarted.
    if (gModeSwitchPending)
        return;
    gNextMode = MODE_TITLE;
    gModeSwitchPending = 1;
    if (!gRender.screen_transition_running())
        gRender.screen_start_transition(1);
}

i32 mode_boot_update()
{
    gGameMode = MODE_TITLE;
    return 1;
}

void mode_title_enter()
{
    vm_clear_globals();
    Zvk.DB.Type = kFrontEndWad;
    gQuitPromptOpen = 0;
    gQuitPromptYes = 0;
    show_level_start_info = 0;
    gReturnToMapSelect = 0;
    Zvk.DB.Tribe = Zvk.DB.Level = Zvk.DB.Map = 0;
    gPlayExitCode = PLAY_EXIT_NONE;
    gAudio.snd_start();
    // On a failed load, the HUD, pause flag and idle time are left as they were.
    if (!mode_load_wad(0, 0, 0, kFrontEndWad))
        return;
    // A title wad without a map runs the menu over an empty scene.
    if (gMap) {
        strat_pool_init(gMap);
        strat_camera_reset();
        strat_update_all();
    }
    gGameFlow.hud_reset(1);
    gPaused = 0;
    gTitleIdleStart = gFrameClock;
}

void mode_title_draw()
{
    // Button sequences are matched only on frames with a press.
    if (gPadPressed)
        input_match_button_sequences(0);
    if (!gQuitPromptOpen) {
        gRender.text_print_menu_item_right(ui_text(kTextStartGame), 160, 0, static_cast<i32>(gTitleCursor), 274);
        gRender.text_print_menu_item_right(ui_text(kTextOptions), 180, 1, static_cast<i32>(gTitleCursor), 274);
        gRender.text_print_menu_item_right(ui_text(kTextQuit), 200, 2, static_cast<i32>(gTitleCursor), 274);
    } else {
        gRender.text_print_menu_item_right(ui_text(kTextAreYouSure), 150, 0, static_cast<i32>(gTitleCursor), 274);
        gRender.text_print_menu_item_right(ui_text(kTextWantToQuit), 170, 1, static_cast<i32>(gTitleCursor), 274);
        // Yes is drawn as item 1 and No as item 0, so selected 1 lights Yes, matching
        // gQuitPromptYes.
        i32 selected = gQuitPromptYes ? 1 : 0;
        gRender.text_print_menu_item(ui_text(kTextYes), 200, 1, selected, 1, 350);
        gRender.text_print_menu_item(ui_text(kTextNo), 200, 0, selected, 0, 410);
    }
    mode_play_frame();
}

i32 mode_title_update()
{
    if (!gRender.screen_transition_running()) {
        if (!gQuitPromptOpen) {
            title_menu_keys();
            return 0;
        }
        title_prompt_keys();
        // A prompt closed by this Enter leaves only the cursor keys to act,
        // or the same press would open it again.
        if (!gQuitPromptOpen)
            title_cursor_keys();
        return 0;
    }
    if (!gRender.screen_get_transition_done())
        return 0;
    // Leaves the title first, then sets gGameMode for the next mode.
    mode_leave(gGameMode);
    if (gModeAfterFade == MODE_DEMO) {
        // The demo's level comes from the current row, then the index steps on: from 2 it wraps to
        // (2 + 1) % 3 = 0.
        const DemoLevel& row = gDemoLevels[gDemoTableIndex];
        gGameMode = MODE_DEMO;
        Zvk.DB.Tribe = row.tribe;
        Zvk.DB.Level = row.level;
        Zvk.DB.Map = row.map;
        Zvk.DB.Type = row.type;
        gDemoTableIndex = (gDemoTableIndex + 1) % kDemoLevels;
    } else if (gModeAfterFade == MODE_MAP_SELECT || gModeAfterFade == MODE_CREDITS) {
        gGameMode = gModeAfterFade;
    } else if (gTitleCursor == 0) {
        // Marked as from the front end, so the slot screen resets progress and the save menu on
        // entry.
        gSlotsFromFrontEnd = 1;
        gGameMode = MODE_SLOT_SELECT;
    } else if (gTitleCursor == 1) {
        gGameMode = MODE_OPTIONS;
    } else if (gTitleCursor == kItemQuit) {
        gGameMode = MODE_QUIT;
    }
    return 1;
}
