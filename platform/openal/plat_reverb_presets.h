/*
 * Holds the reverb table the OpenAL renderer loads: load_preset reads kPlatReverbPresets at the
 * chosen environment number and sets each field as the matching EAX reverb parameter of one
 * effect, writes the parameters all presets share itself, and then copies the effect into the slot
 * every source sends to. A static_assert in the renderer ties the table's length to
 * PLAT_AUDIO3D_PRESETS, so the entries and that constant change together.
 */
#pragma once
// The environments' reverb parameters, in the order of their numbers. Every
// preset shares the rest: gain 0.3162, low-frequency gain and decay ratio 1,
// air absorption 0.9943, references 5000 and 250 Hz, no panning, no rolloff.
struct PlatReverbPreset {
    // Passed as AL_EAXREVERB_DENSITY, AL_EAXREVERB_DIFFUSION and AL_EAXREVERB_GAINHF, in that
    // order of fields.
    float density, diffusion, gain_hf;
    // Decay time and its high-frequency ratio; load_preset fixes the low-frequency ratio at 1.
    float decay_time, decay_hf_ratio;
    // Each gain and delay pair, and the echo and modulation pairs, map one to one onto the EAX
    // reverb parameters of the same names.
    float reflections_gain, reflections_delay;
    float late_gain, late_delay;
    float echo_time, echo_depth;
    float modulation_time, modulation_depth;
    // Sent as AL_TRUE or AL_FALSE for AL_EAXREVERB_DECAY_HFLIMIT.
    bool decay_hf_limit;
};

// The index is the preset number plat_audio3d_set_environment takes, and entry 0 is loaded when
// the renderer opens, so reordering changes which environment a number selects; values are
// positional and follow the field order above.
constexpr PlatReverbPreset kPlatReverbPresets[] = {
    {1.0f, 1.0f, 0.8913f, 1.49f, 0.83f, 0.05f, 0.007f, 1.2589f, 0.011f, 0.25f, 0.0f, 0.25f, 0.0f, true}, // 0 generic
    {0.1715f, 1.0f, 0.001f, 0.17f, 0.1f, 0.25f, 0.001f, 1.2691f, 0.002f, 0.25f, 0.0f, 0.25f, 0.0f, true}, // 1 paddedcell
    {0.4287f, 1.0f, 0.5929f, 0.4f, 0.83f, 0.1503f, 0.002f, 1.0629f, 0.003f, 0.25f, 0.0f, 0.25f, 0.0f, true}, // 2 room
    {0.1715f, 1.0f, 0.2512f, 1.49f, 0.54f, 0.6531f, 0.007f, 3.2734f, 0.011f, 0.25f, 0.0f, 0.25f, 0.0f, true}, // 3 bathroom
    {0.9766f, 1.0f, 0.001f, 0.5f, 0.1f, 0.2051f, 0.003f, 0.2805f, 0.004f, 0.25f, 0.0f, 0.25f, 0.0f, true}, // 4 livingroom
    {1.0f, 1.0f, 0.7079f, 2.31f, 0.64f, 0.4411f, 0.012f, 1.1003f, 0.017f, 0.25f, 0.0f, 0.25f, 0.0f, true}, // 5 stoneroom
    {1.0f, 1.0f, 0.5781f, 4.32f, 0.59f, 0.4032f, 0.02f, 0.717f, 0.03f, 0.25f, 0.0f, 0.25f, 0.0f, true}, // 6 auditorium
    {1.0f, 1.0f, 0.5623f, 3.92f, 0.7f, 0.2427f, 0.02f, 0.9977f, 0.029f, 0.25f, 0.0f, 0.25f, 0.0f, true}, // 7 concerthall
    {1.0f, 1.0f, 1.0f, 2.91f, 1.3f, 0.5f, 0.015f, 0.7063f, 0.022f, 0.25f, 0.0f, 0.25f, 0.0f, false}, // 8 cave
    {1.0f, 1.0f, 0.4477f, 7.24f, 0.33f, 0.2612f, 0.02f, 1.0186f, 0.03f, 0.25f, 0.0f, 0.25f, 0.0f, true}, // 9 arena
    {1.0f, 1.0f, 0.3162f, 10.05f, 0.23f, 0.5f, 0.02f, 1.256f, 0.03f, 0.25f, 0.0f, 0.25f, 0.0f, true}, // 10 hangar
    {0.4287f, 1.0f, 0.01f, 0.3f, 0.1f, 0.1215f, 0.002f, 0.1531f, 0.03f, 0.25f, 0.0f, 0.25f, 0.0f, true}, // 11 carpetedhallway
    {0.3645f, 1.0f, 0.7079f, 1.49f, 0.59f, 0.2458f, 0.007f, 1.6615f, 0.011f, 0.25f, 0.0f, 0.25f, 0.0f, true}, // 12 hallway
    {1.0f, 1.0f, 0.7612f, 2.7f, 0.79f, 0.2472f, 0.013f, 1.5758f, 0.02f, 0.25f, 0.0f, 0.25f, 0.0f, true}, // 13 stonecorridor
    {1.0f, 0.3f, 0.7328f, 1.49f, 0.86f, 0.25f, 0.007f, 0.9954f, 0.011f, 0.125f, 0.95f, 0.25f, 0.0f, true}, // 14 alley
    {1.0f, 0.3f, 0.0224f, 1.49f, 0.54f, 0.0525f, 0.162f, 0.7682f, 0.088f, 0.125f, 1.0f, 0.25f, 0.0f, true}, // 15 forest
    {1.0f, 0.5f, 0.3981f, 1.49f, 0.67f, 0.073f, 0.007f, 0.1427f, 0.011f, 0.25f, 0.0f, 0.25f, 0.0f, true}, // 16 city
    {1.0f, 0.27f, 0.0562f, 1.49f, 0.21f, 0.0407f, 0.3f, 0.1919f, 0.1f, 0.25f, 1.0f, 0.25f, 0.0f, false}, // 17 mountains
    {1.0f, 1.0f, 0.3162f, 1.49f, 0.83f, 0.0f, 0.061f, 1.7783f, 0.025f, 0.125f, 0.7f, 0.25f, 0.0f, true}, // 18 quarry
    {1.0f, 0.21f, 0.1f, 1.49f, 0.5f, 0.0585f, 0.179f, 0.1089f, 0.1f, 0.25f, 1.0f, 0.25f, 0.0f, true}, // 19 plain
    {1.0f, 1.0f, 1.0f, 1.65f, 1.5f, 0.2082f, 0.008f, 0.2652f, 0.012f, 0.25f, 0.0f, 0.25f, 0.0f, false}, // 20 parkinglot
    {0.3071f, 0.8f, 0.3162f, 2.81f, 0.14f, 1.6387f, 0.014f, 3.2471f, 0.021f, 0.25f, 0.0f, 0.25f, 0.0f, true}, // 21 sewerpipe
    {0.3645f, 1.0f, 0.01f, 1.49f, 0.1f, 0.5963f, 0.007f, 7.0795f, 0.011f, 0.25f, 0.0f, 1.18f, 0.348f, true}, // 22 underwater
    {0.4287f, 0.5f, 1.0f, 8.39f, 1.39f, 0.876f, 0.002f, 3.1081f, 0.03f, 0.25f, 0.0f, 0.25f, 1.0f, false}, // 23 drugged
    {0.3645f, 0.6f, 0.631f, 17.23f, 0.56f, 0.1392f, 0.02f, 0.4937f, 0.03f, 0.25f, 1.0f, 0.81f, 0.31f, false}, // 24 dizzy
    {0.0625f, 0.5f, 0.8404f, 7.56f, 0.91f, 0.4864f, 0.02f, 2.4378f, 0.03f, 0.25f, 0.0f, 4.0f, 1.0f, false}, // 25 psychotic
};
