#pragma once
// The title menu's hidden features, entered as button sequences.
#include "platform/plat_types.h"

// Advances the hidden-feature sequences from `first` to 5 with this frame's
// newly pressed raw buttons.
void input_match_button_sequences(i32 first);
