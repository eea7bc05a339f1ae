#pragma once
// The UI text table's area names (messages 120 to 128, by level 1 to 9).
#include "game/game_services.h"

constexpr u32 kUiAreaNameFirst = 120;
constexpr u32 kUiAreaNames = 9;
// The table's slots of the area names, indexed by level - 1.
extern const char* const* const gAreaNames;
// The area name of `level` (1 to 9), "" for any other.
const char* ui_area_name(u32 level);
