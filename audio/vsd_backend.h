#pragma once
// Where the audio library's output goes, and the controls tests use. The back
// end is fixed at _VSD_Init: the one chosen here, else $OSTREVANE_AUDIO
// ("spy", "null", "wav", "sdl"), else sdl.
//   spy   records every call; voices advance only by vsd_spy_advance.
//   null  mixes into a discarded buffer, paced by the platform clock.
//   wav   mixes into a WAV file ($OSTREVANE_AUDIO_WAV, else "ostrevane.wav"),
//         paced by the platform clock.
//   sdl   mixes in the sound device's callback (platform/plat_audio.h).
#include "platform/plat_types.h"

#include <string>
#include <vector>

enum class VsdBackend : u8 { unset, spy, null, wav, sdl };

// unset goes back to the environment's choice.
void vsd_choose_backend(VsdBackend backend);
VsdBackend vsd_backend();
// The WAV back end's file; empty goes back to the environment's choice.
void vsd_set_wav_path(const std::string& path);

// Mixes `frames` stereo frames of every playing voice into `out` and moves
// the voices on; the result depends only on the voices and samples.
void vsd_mix(i16* out, u32 frames);

// The spy's record, one line per call: the call's name and its arguments.
const std::vector<std::string>& vsd_spy_calls();
void vsd_spy_clear();
// Moves the voices on by `frames` output frames, discarding the mix.
void vsd_spy_advance(u32 frames);
// The 3D providers the library lists in place of its own: by default the
// platform's 3D renderer when it was built, and none on the spy.
void vsd_set_providers(const std::vector<std::string>& names);
// Back to the back end's own list (the real provider where it was built).
void vsd_reset_providers();
// Speaker modes (bit n = mode n) the library refuses, keeping the mode in force.
void vsd_set_refused_speaker_modes(u32 mask);
// Number of samples and voices held; both 0 after _VSD_QuitDriver.
u32 vsd_samples_held();
u32 vsd_voices_held();
