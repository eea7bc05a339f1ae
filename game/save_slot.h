#pragma once
// Reading a save record from a file's bytes and bringing its values into
// the ranges the game can hold.
#include "game/save.h"

#include <cstddef>

// The record in `size` bytes: anything but exactly one record whose used
// byte is 0 or 1 gives an empty record (false).
bool save_slot_parse(const u8* bytes, size_t size, SaveSlot* out);
// Levels 1-8, resume maps 1-5 (completed 1-6), tribe 1, type 0, health 1-9
// within its maximum, map flags bits 0 and 1, speaker mode 1-6, switches 0
// or 1. The used byte and the kept bytes stay.
void save_slot_clamp(SaveSlot* slot);
