// The title menu's hidden features: six button sequences of eight presses.
#include "game/input_sequences.h"

#include "audio/audio_services.h"
#include "game/game_services.h"
#include "input/pad.h"
#include "render/render_services.h"

namespace {

constexpr u32 kSequences = 6;
constexpr u32 kSteps = 8;
constexpr u8 U = 0x10, R = 0x20, D = 0x40, L = 0x80, ST = 0x08, SE = 0x01;

// Masks of the raw word's low byte; the zero after the eighth ends a sequence.
constexpr u8 kSequenceMasks[kSequences][kSteps + 1] = {
    {U, U, D, D, L, R, L, R, 0},
    {L, L, R, R, SE, SE, ST, ST, 0},
    {U, R, D, L, U, R, D, L, 0},
    {SE, U, SE, D, SE, L, SE, R, 0},
    {D, D, U, U, R, L, R, L, 0},
    {ST, L, ST, R, ST, U, ST, D, 0},
};
constexpr u32 kCreditsSequence = 2;
constexpr u8 kFeatureOnSound = 129;

u32 sProgress[kSequences];

}  // namespace

u32 gHiddenFeatures;

void input_match_button_sequences(i32 first)
{
    for (i32 n = first < 0 ? 0 : first; n < static_cast<i32>(kSequences); n++) {
        u32& progress = sProgress[n];
        u8 mask = kSequenceMasks[n][progress];
        // A press must hold every bit of the next mask; anything else starts over.
        if ((gMenuPressed & mask) != mask) {
            progress = 0;
            continue;
        }
        if (kSequenceMasks[n][++progress] != 0)
            continue;
        progress = 0;
        gHiddenFeatures ^= 1u << n;
        if (!(gHiddenFeatures & (1u << n)))
            continue;
        gAudio.snd_play_effect(nullptr, kFeatureOnSound, SND_FLAG_FRONT_END);
        if (n == static_cast<i32>(kCreditsSequence)) {
            gRender.screen_start_transition(1);
            gModeAfterFade = MODE_CREDITS;
            gPlayExitCode = PLAY_EXIT_CREDITS;
        }
    }
}
