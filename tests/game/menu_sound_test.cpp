// Sound options: volume steps and their events, the music preview, the
// speaker cycle against a library that refuses some modes, the defaults;
// every change in the settings store at once.
#include "tests/game/menu_fixture.h"

#include "core/reg_store.h"
#include "display/disp_open.h"
#include "game/save.h"
#include "raster/tl_vertex.h"

#include <algorithm>
#include <array>

namespace {

struct SoundMenu : MenuFixture {
    void SetUp() override
    {
        MenuFixture::SetUp();
        gSaveEffectsVolume = 127;
        gSaveMusicVolume = 96;
        gModeMusicTrack = 0;
    }
    void open()
    {
        frame();
        gMenuMain.selected = 3;
        tap(kKeyReturn);
        ASSERT_EQ(gMenuCurrent, &gMenuSound);
    }
    static i32 stored(const char* name) { return static_cast<i32>(reg_get_float(name, -1.0f)); }
};

TEST_F(SoundMenu, EffectVolumeStepsBySixteenAndClampsWithItsEvents)
{
    open();
    tap(kKeyRight);
    EXPECT_EQ(gSaveEffectsVolume, 128) << "143 clamped";
    EXPECT_EQ(event(), 6);
    EXPECT_EQ(sEffectsVolume, 128);
    EXPECT_EQ(stored("SoundVolume"), 128);
    gMenuEvent = 0;
    sEffects.clear();
    tap(kKeyRight);
    EXPECT_EQ(gSaveEffectsVolume, 128);
    EXPECT_EQ(event(), 0) << "at 128 right does nothing";
    EXPECT_TRUE(sEffects.empty()) << "and the options screen never clicks";

    gSaveEffectsVolume = 127;
    std::vector<i32> seen;
    for (i32 i = 0; i < 8; i++) {
        tap(kKeyLeft);
        seen.push_back(gSaveEffectsVolume);
    }
    EXPECT_EQ(seen, (std::vector<i32>{111, 95, 79, 63, 47, 31, 15, 0}));
    EXPECT_EQ(event(), 8) << "stepped below 0";
    EXPECT_EQ(stored("SoundVolume"), 0);
    tap(kKeyLeft);
    EXPECT_EQ(gSaveEffectsVolume, 0) << "the step is signed: 0 - 16 is not 65520";
}

// The volumes are 16-bit signed settings: one stored negative (or as 65535,
// the same 16 bits) steps from below 0, never from the top of the range.
// Without a sound system the options screen keeps the stored volumes; with
// one it takes them back from it first, and it plays a negative one silent.
TEST_F(SoundMenu, AStoredNegativeVolumeStepsFromBelowZero)
{
    struct Case {
        const char* stored;  // the store's line for both volumes
        bool device;
        u32 key;
        u16 volume;
        bool clamped;  // the clamp's event, else the step's
    };
    const Case cases[] = {
        {"sz\t-1", false, kKeyLeft, 0, true},
        {"sz\t-1", false, kKeyRight, 15, false},
        {"sz\t-200", false, kKeyLeft, 0, true},
        {"sz\t-200", false, kKeyRight, 0, true},  // -184 is still below 0
        {"dword\t0x0000FFFF", false, kKeyLeft, 0, true},
        {"dword\t0x0000FFFF", false, kKeyRight, 15, false},
        {"sz\t-1", true, kKeyLeft, 0, true},
        {"sz\t-1", true, kKeyRight, 16, false},
        {"dword\t0x0000FFFF", true, kKeyRight, 16, false},
    };
    struct Row {
        i32 row;
        const char* name;
        u16* volume;
        i32* applied;
        i32 up;
        i32 clamped;
    };
    const Row rows[] = {{2, "SoundVolume", &gSaveEffectsVolume, &sEffectsVolume, 6, 8},
                        {3, "MusicVolume", &gSaveMusicVolume, &sMusicVolume, 9, 11}};
    // The sound system's level: the set volume as signed, within 0..128.
    audio->snd_scale_by_effects_volume = [](i16 v) { return std::clamp<i32>(i16(sEffectsVolume), 0, 128) * v >> 7; };
    audio->snd_scale_by_music_volume = [](i16 v) { return std::clamp<i32>(i16(sMusicVolume), 0, 128) * v >> 7; };
    for (const Row& r : rows) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(r.name) + " " + c.stored + (c.device ? " device " : " none ") +
                         (c.key == kKeyLeft ? "left" : "right"));
            write_store(std::string("SoundVolume\t") + c.stored + "\nMusicVolume\t" + c.stored + "\n");
            sSpeakerAccepted = c.device ? 0x7E : 0;
            sSpeakerMode = 0;
            save_read_volumes();
            // As the options screen opens its menus.
            gMenuCurrent = nullptr;
            hud_open_pause_menu();
            open();
            gMenuSound.selected = r.row;
            gMenuEvent = 0;
            tap(c.key);
            EXPECT_EQ(*r.volume, c.volume);
            EXPECT_EQ(*r.applied, c.volume);
            EXPECT_EQ(stored(r.name), c.volume);
            EXPECT_EQ(event(), c.clamped ? r.clamped : r.up);
        }
    }
}

// A volume below the scale shows at the slider's left end (-1 a pixel short
// of it, as the knob's place is truncated), or before it, never past the
// right end as its 16 bits read unsigned would put it.
TEST_F(SoundMenu, NegativeVolumesShowAtTheSlidersLeftEnd)
{
    static std::vector<std::array<float, 3>> xs;
    xs.clear();
    render->otable_push = [](OrderingTableNode* node, u32, u32) {
        const auto* v = addr_ptr<TlVertex>(node->vertices);
        xs.push_back({v[0].x, v[1].x, v[2].x});
    };
    ScreenMetrics saved = gScreenMetrics;
    gScreenMetrics.width = 640;
    gScreenMetrics.height = 480;
    gSaveEffectsVolume = 0xFFFF;  // -1
    gSaveMusicVolume = 0xFF38;    // -200
    menu_sound_sliders(0);
    gScreenMetrics = saved;
    // Each slider: its knob (the point at the bottom last), then its ramp
    // (its left end first).
    ASSERT_EQ(xs.size(), 4u);
    EXPECT_EQ(xs[0][2], xs[1][0] - 1) << "effects at -1";
    EXPECT_LT(xs[2][2], xs[3][0]) << "music at -200";
}

TEST_F(SoundMenu, InThePauseMenuStepsClickAndOnlyTheClampPostsAnEvent)
{
    gGameMode = MODE_PLAY;
    gPaused = 1;
    hud_open_pause_menu();
    open();
    gSaveEffectsVolume = 10;
    sEffects.clear();
    tap(kKeyLeft);
    EXPECT_EQ(sEffects, std::vector<i32>{kMenuSoundMove});
    EXPECT_EQ(event(), 8);
    gMenuEvent = 0;
    tap(kKeyRight);
    EXPECT_EQ(event(), 0);
    EXPECT_EQ(gSaveEffectsVolume, 16);
}

TEST_F(SoundMenu, MusicRowPreviewsAndItsStepsPlayEffectsAtTheMusicVolume)
{
    open();
    tap(kKeyDown);
    EXPECT_EQ(cursor(), "Music Volume");
    EXPECT_EQ(sMusic, std::vector<i32>{1}) << "track 1 on the options screen";
    EXPECT_EQ(gModeMusicTrack, 1u);
    tap(kKeyLeft);
    EXPECT_EQ(gSaveMusicVolume, 80);
    EXPECT_EQ(event(), 10);
    EXPECT_EQ(sMusicVolume, 80);
    EXPECT_EQ(sEffectsVolume, 80) << "effects play at the music volume on this row";
    EXPECT_EQ(stored("MusicVolume"), 80);
    tap(kKeyDown);
    EXPECT_EQ(sMusic, (std::vector<i32>{1, 0})) << "moving away stops the preview";
    EXPECT_EQ(gModeMusicTrack, 0u);
    EXPECT_EQ(sEffectsVolume, 127);

    // In the pause menu the paused music resumes and pauses instead.
    tap(kKeyEscape);
    gGameMode = MODE_PLAY;
    gPaused = 1;
    sMusic.clear();
    hud_open_pause_menu();
    open();
    gMenuSound.selected = 2;
    tap(kKeyDown);
    tap(kKeyEscape);
    EXPECT_EQ(sMusic, (std::vector<i32>{-2, -1}));
}

TEST_F(SoundMenu, SpeakerCycleSkipsRefusedModes)
{
    struct Case {
        u32 accepted;
        i32 start;
        u32 key;
        i32 mode;
        const char* text;
        i32 event;
    };
    const Case cases[] = {
        {1u << 1 | 1u << 4, 4, kKeyRight, 1, "Headphone", 3},  // 4 -> 3 refused -> 1
        {1u << 1 | 1u << 4, 1, kKeyLeft, 4, "Stereo", 4},      // 1 -> 3 refused -> 4
        {0x7E, 2, kKeyRight, 6, "5-point", 5},
        {1u << 5, 5, kKeyLeft, 5, "Surround", 5},  // accepts only the mode it has: round the whole cycle
    };
    open();
    gMenuSound.selected = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        sSpeakerAccepted = c.accepted;
        sSpeakerMode = c.start;
        tap(c.key);
        EXPECT_EQ(sSpeakerMode, c.mode);
        EXPECT_EQ(gSaveSpeakerMode, c.mode);
        EXPECT_EQ(stored("SpeakerMode"), c.mode);
        EXPECT_EQ(value_of("Speaker Configuration"), c.text);
        EXPECT_EQ(event(), c.event);
    }
}

TEST_F(SoundMenu, DefaultsStoreTheDefaultVolumesAndSpeakerMode)
{
    open();
    gSaveEffectsVolume = 5;
    gSaveMusicVolume = 6;
    gMenuSound.selected = 6;
    tap(kKeyReturn);
    EXPECT_EQ(gSaveEffectsVolume, 127);
    EXPECT_EQ(gSaveMusicVolume, 96);
    EXPECT_EQ(sSpeakerMode, 1);
    EXPECT_EQ(stored("SoundVolume"), 127);
    EXPECT_EQ(stored("MusicVolume"), 96);
    EXPECT_EQ(stored("SpeakerMode"), 1);
    EXPECT_EQ(value_of("Speaker Configuration"), "Headphone");
}

}  // namespace
