// The slot screen's slot menu: the cursor, its prompt texts and the choice.
#include "game/save_menu.h"

#include "audio/audio_services.h"
#include "game/mode_title.h"
#include "game/save.h"
#include "input/pad.h"
#include "render/render_services.h"

// One of the SaveMenuState values: a run in kSaveMenuIdle restarts the menu, and only a run in
// kSaveMenuChoosing draws the prompts and moves the cursor.
u32 gSaveMenuState;
u32 gSlotChosen;
u32 gSaveMenuWait;
u8 gSaveMenuSteps[2];

namespace {

constexpr u32 kKeyLeft = 0x80, kKeyRight = 0x20;
constexpr i32 kPromptGrey = 128;
// Message numbers for ui_text; in the first language they are the save prompt, the load and erase
// prompts, the new-game prompt and the cursor-keys line.
constexpr u32 kTextSave = 114, kTextLoadUsed = 109, kTextErase = 110, kTextStartNew = 111, kTextChoose = 137;

bool selected_used()
{
    // The range test comes first, so -1 or any other index outside the slots counts as not used
    // instead of being read.
    return gSaveSlotIndex >= 0 && gSaveSlotIndex < kSaveSlots && gSaveSlots[gSaveSlotIndex].used;
}

void save_menu_cursor()
{
    // With no selection the cursor goes to the first used slot, or to slot 1 when all three are
    // empty.
    if (gSaveSlotIndex == -1) {
        gSaveSlotIndex = 1;
        for (i32 slot = 0; slot < kSaveSlots; slot++)
            if (gSaveSlots[slot].used) {
                gSaveSlotIndex = slot;
                break;
            }
    }
    // Moves stop at slots 0 and 2, and a press at either end plays no sound.
    if ((gMenuPressed & kKeyLeft) && gSaveSlotIndex > 0) {
        gSaveSlotIndex--;
        gAudio.snd_play_effect(nullptr, 128, SND_FLAG_FRONT_END);
    } else if ((gMenuPressed & kKeyRight) && gSaveSlotIndex < kSaveSlots - 1) {
        gSaveSlotIndex++;
        gAudio.snd_play_effect(nullptr, 128, SND_FLAG_FRONT_END);
    }
    // The event carries the slot counted from one: slot 0 gives 4096 and slot 2 gives 12288.
    gMenuEvent = (gSaveSlotIndex + 1) * 4096;
}

void save_menu_start()
{
    gHudFlags = HUD_FLAG_COLUMNS;
    gSaveMenuState = kSaveMenuChoosing;
    save_menu_cursor();
}

}  // namespace

void save_menu_init()
{
    gHudFlags = 0;
    gColumnRight = 0;
    // The cursor comes from the records in memory, before the files are read.
    save_menu_start();
    gSlotChosen = 0;
    save_read_all();
}

void save_menu_run()
{
    // Presses are dropped until the screen transition ends, so the cursor cannot move during it.
    if (!gRender.screen_get_transition_done()) {
        gMenuPressed = 0;
        gPadPressed = 0;
    }
    if (gSaveMenuState == kSaveMenuIdle) {
        save_menu_start();
        return;
    }
    if (gSaveMenuState != kSaveMenuChoosing)
        return;
    if (!gSlotsFromFrontEnd) {
        gRender.text_print_centred(ui_text(kTextSave), 14, kPromptGrey);
    } else if (selected_used()) {
        gRender.text_print_centred(ui_text(kTextLoadUsed), 14, kPromptGrey);
        gRender.text_print_centred(ui_text(kTextErase), 31, kPromptGrey);
    } else {
        gRender.text_print_centred(ui_text(kTextStartNew), 14, kPromptGrey);
    }
    gRender.text_print_centred(ui_text(kTextChoose), 140, kPromptGrey);
    save_menu_cursor();
}

i32 save_continue_slot()
{
    gHudFlags = 0;
    gSaveMenuState = kSaveMenuChosen;
    // An empty slot gets new-game progress written at once; the write's result is not checked, and
    // the call returns 1 either way.
    if (!selected_used()) {
        save_reset_progress();
        save_write_slot();
    } else {
        save_apply_slot();
    }
    return 1;
}

i32 save_start_new_in_slot()
{
    // On an empty slot nothing changes and the caller gets 0.
    if (!selected_used())
        return 0;
    gHudFlags = 0;
    gSaveMenuState = kSaveMenuChosen;
    save_reset_progress();
    save_write_slot();
    return 1;
}

void save_clear_selection()
{
    gSaveSlotIndex = -1;
    gMenuEvent = 0;
}

void save_menu_begin_save()
{
    gSaveMenuWait = 1;
    gSaveMenuSteps[0] = gSaveMenuSteps[1] = 0;
}
