#pragma once
// The option menus driven as the game drives them: keys and joystick
// buttons pressed on the headless input devices, one frame of the input
// layer, then the menu driver. The text printers, the sound calls and the
// application's shut-down are recorded; the settings store is the test's own.
#include "audio/audio_services.h"
#include "core/addr_space.h"
#include "core/mem_pools.h"
#include "game/hud_pause.h"
#include "game/menu.h"
#include "game/mode.h"
#include "input/input_devices.h"
#include "input/pad.h"
#include "platform/headless/headless_input.h"
#include "render/render_services.h"
#include "tests/fixtures/registry_fixture.h"
#include "tests/fixtures/service_scope.h"
#include "tests/game/kept_front_end.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Scan codes the menus read.
constexpr u32 kKeyEscape = 1;
constexpr u32 kKeyReturn = 28;
constexpr u32 kKeyZ = 44;
constexpr u32 kKeyX = 45;
constexpr u32 kKeyW = 17;
constexpr u32 kKeyUp = 200;
constexpr u32 kKeyLeft = 203;
constexpr u32 kKeyRight = 205;
constexpr u32 kKeyDown = 208;

// One printed row: its text, y, row index, the highlighted index it was
// given and where it stands (80 left, 432 right, 256 centred).
struct MenuLine {
    std::string text;
    i32 y;
    i32 index;
    i32 selected;
    i32 x;
};

struct MenuFixture : RegistryTest {
    KeptFrontEnd kept;
    ServiceScope<RenderServices> render{gRender};
    ServiceScope<AudioServices> audio{gAudio};
    ServiceScope<ShellServices> shell{gShell};
    u8 keys[KEY_COUNT] = {};
    u8 joy_state[80] = {};

    static inline std::vector<MenuLine> sLines;
    static inline std::vector<i32> sEffects;
    // Music calls: a track started, 0 a stop, -1 a pause, -2 a resume.
    static inline std::vector<i32> sMusic;
    static inline i32 sEffectsVolume;
    static inline i32 sMusicVolume;
    static inline i32 sSpeakerMode;
    static inline u32 sSpeakerAccepted;  // bit n: mode n accepted
    static inline i32 sResumes;
    static inline i32 sShutdowns;

    void SetUp() override
    {
        RegistryTest::SetUp();
        ASSERT_TRUE(addr_space_init());
        ASSERT_NE(mem_frame_create(), nullptr);
        headless_input_reset();
        sLines.clear();
        sEffects.clear();
        sMusic.clear();
        sEffectsVolume = sMusicVolume = -1;
        sSpeakerMode = 4;
        sSpeakerAccepted = 0x7E;
        sResumes = sShutdowns = 0;
        render->text_print_menu_item = [](const char* s, i32 y, i32 index, i32 selected, u32, i32 x) {
            sLines.push_back({s, y, index, selected, x});
        };
        render->text_print_menu_item_centred = [](const char* s, i32 y, i32 index, i32 selected) {
            sLines.push_back({s, y, index, selected, 256});
        };
        render->otable_push = [](OrderingTableNode*, u32, u32) {};
        audio->snd_play_effect = [](Strat*, u8 effect, u32) -> i8 {
            sEffects.push_back(effect);
            return 0;
        };
        audio->snd_set_effects_volume = [](u16 value, u16) { sEffectsVolume = value; };
        audio->snd_set_music_volume = [](u16 value, u16) { sMusicVolume = value; };
        audio->snd_get_speaker_mode = [] { return sSpeakerMode; };
        audio->snd_set_speaker_mode = [](i32 mode) {
            if (mode >= 0 && mode < 32 && (sSpeakerAccepted >> mode & 1))
                sSpeakerMode = mode;
        };
        audio->snd_scale_by_effects_volume = [](i16 v) { return static_cast<i32>(v); };
        audio->snd_scale_by_music_volume = [](i16 v) { return static_cast<i32>(v); };
        audio->stream_play_music = [](i32 track, i32) { sMusic.push_back(track); };
        audio->stream_stop_music = [] { sMusic.push_back(0); };
        audio->stream_pause_music = [] { sMusic.push_back(-1); };
        audio->stream_resume_music = [] { sMusic.push_back(-2); };
        audio->snd_resume_all = [] { sResumes++; };
        shell->app_shutdown = [] { sShutdowns++; };
        shell->app_shutdown_done = [] { return sShutdowns > 0; };
        mode_reset();
        gGameMode = MODE_OPTIONS;
        gMenuEvent = 0;
        gModeAfterFade = 0;
        gPlayExitCode = 0;
        pad_clear_edges();
        gSaveEffectsVolume = 127;
        gMenuCurrent = nullptr;
        gMenuDepth = 0;
        gMenuDisplayChanged = 0;
        gMenuMusicPreview = 0;
        // The descriptors keep their cursors between openings, so between
        // tests too.
        menu_build_all();
        for (MenuDesc* m : {&gMenuGraphics, &gMenuDisplayMode, &gMenuColour, &gMenuSound, &gMenuJoystick,
                            &gMenuRenderQuality, &gMenuMisc})
            m->selected = 2;
        gMenuKeyboard.selected = 1;
        start_input();
    }
    void TearDown() override
    {
        input_release();
        mem_frame_destroy();
        gMenuCurrent = nullptr;
        RegistryTest::TearDown();
    }

    // The input layer as start-up leaves it (again after a joystick was
    // plugged in).
    void start_input() { ASSERT_TRUE(input_init([](u32) {})); }

    // One frame: the devices read, held counts (joystick buttons count as
    // menu keys), the menu keys and their edges, then the menu driver.
    i32 frame()
    {
        sLines.clear();
        mem_frame_reset();
        input_poll_devices(keys, joy_state);
        input_update_held(keys, joy_state, true);
        input_read_menu_keys();
        input_update_edges();
        return menu_run_options();
    }
    // A key pressed for one frame and let go in the next; the pressed
    // frame's result.
    i32 tap(u32 code)
    {
        headless_key(code, true);
        i32 r = frame();
        headless_key(code, false);
        frame();
        return r;
    }
    void taps(u32 code, i32 count)
    {
        for (i32 i = 0; i < count; i++)
            tap(code);
    }

    static const MenuLine* line(const std::string& text)
    {
        for (const MenuLine& l : sLines)
            if (l.text == text)
                return &l;
        return nullptr;
    }
    // The value printed beside a label row: the row after it.
    static std::string value_of(const std::string& label)
    {
        for (size_t i = 0; i + 1 < sLines.size(); i++)
            if (sLines[i].text == label)
                return sLines[i + 1].text;
        return "<none>";
    }
    static std::vector<std::string> texts()
    {
        std::vector<std::string> out;
        for (const MenuLine& l : sLines)
            out.push_back(l.text);
        return out;
    }
    // The text of the row the current menu's cursor stands on.
    static std::string cursor() { return gMenuCurrent->items[gMenuCurrent->selected].label; }
    static bool played(i32 effect)
    {
        for (i32 e : sEffects)
            if (e == effect)
                return true;
        return false;
    }
    static i32 event() { return gMenuEvent >> 12; }
};
