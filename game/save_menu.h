#pragma once
// The slot screen's slot menu.
#include "game/game_services.h"

enum SaveMenuState : u32 {
    kSaveMenuIdle = 0,
    kSaveMenuChoosing = 5,
    kSaveMenuChosen = 9,
};
extern u32 gSaveMenuState;
// Set by the slot screen once a slot is chosen; the menu's start clears it.
extern u32 gSlotChosen;
// The slot screen's wait word and its two save steps, which mark a save as
// begun; neither the capture nor the write reads them.
extern u32 gSaveMenuWait;
extern u8 gSaveMenuSteps[2];

// The slot screen's start: the cursor placed, the slot files read.
void save_menu_init();
// Every frame of the slot screen: the prompt texts and the cursor.
void save_menu_run();
// Enter: the selected game loaded, or a new game written into an empty slot.
i32 save_continue_slot();
// Space: a used slot erased for a new game; 0 on an empty slot.
i32 save_start_new_in_slot();
void save_clear_selection();
// The outro's save begins: wait word 1, both save steps 0.
void save_menu_begin_save();
