#pragma once
// The pad read once per frame of play, with the keys that act on the game
// itself: F4 asks for the map select, F7 toggles the strats' debug flag.
#include "platform/plat_types.h"

// Mode 0 in play, 1 while paused, 2 without the keyboard bindings
// (pad_read_records); then the pad words (input_update).
void pad_read_devices(i32 mode);
