#pragma once
// The input layer on headless devices with a settings store of its own:
// tests press keys and move joysticks, then run frames as the game does.
#include "game/game_services.h"
#include "game/input_sequences.h"
#include "game/mode.h"
#include "game/pad_play.h"
#include "input/input_devices.h"
#include "input/pad.h"
#include "platform/headless/headless_input.h"
#include "tests/fixtures/registry_fixture.h"
#include "world/world_pad.h"

#include <vector>

// Raw axis values that a 0..255 range with the default dead zone reads as
// 0, 128 and 255.
constexpr i32 kRawMin = -32768;
constexpr i32 kRawCentre = 0;
constexpr i32 kRawMax = 32767;

inline std::vector<u32> gPosted;

class InputTest : public RegistryTest {
protected:
    u8 keys[KEY_COUNT] = {};
    u8 joy_state[80] = {};

    void SetUp() override
    {
        RegistryTest::SetUp();
        headless_input_reset();
        gPosted.clear();
        mode_reset();
        gGameMode = MODE_PLAY;
        pad_clear_edges();
    }
    void TearDown() override
    {
        input_release();
        RegistryTest::TearDown();
    }
    void start() { ASSERT_TRUE(input_init([](u32 w) { gPosted.push_back(w); })); }
    // One frame as a mode handler runs it: poll, then count held frames.
    bool frame()
    {
        bool ok = input_poll_devices(keys, joy_state);
        input_update_held(keys, joy_state, gGameMode != MODE_PLAY);
        return ok;
    }
    JoystickDevice* joystick(u32 n = 0)
    {
        JoystickDevice* j = input_first_joystick();
        for (; j && n; n--)
            j = input_next_joystick(j);
        return j;
    }
};
