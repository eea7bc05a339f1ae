// End to end: the sample level's strats play their effects through the
// real mixer into the wav back end, and the file holds sound where the
// scripts played it.
#include "audio/snd_channel.h"
#include "audio/snd_system.h"
#include "audio/vsd_backend.h"
#include "audio/vsd_state.h"
#include "audio/vsd_wav.h"
#include "core/frame_clock.h"
#include "core/rd_reader.h"
#include "core/rand.h"
#include "game/game_services.h"
#include "platform/headless/headless_clock.h"
#include "platform/plat_files.h"
#include "tests/fixtures/registry_fixture.h"
#include "tests/fixtures/sample_level.h"
#include "tests/fixtures/service_scope.h"
#include "tests/world/world_fixture.h"
#include "world/fx.h"
#include "world/textbox.h"

#include <cmath>
#include <cstdlib>

namespace {
constexpr int kTicks = 100;
constexpr i64 kTickNs = 40'000'000; // 1/25 s: the effect player's 30 units
constexpr u32 kTickFrames = 1764;

// The ticks at which the scripts played an effect that got a channel.
int sTick;
std::vector<int> sPlayedAt;

struct SampleSound : WorldTest {
    TempDir dir;

    void SetUp() override
    {
        WorldTest::SetUp();
        light_lists_create();
        setenv("OSTREVANE_REGISTRY", dir.file("registry.txt").c_str(), 1);
        headless_clock_manual(0);
        vsd_choose_backend(VsdBackend::wav);
        vsd_set_wav_path(dir.file("out.wav"));
        // The reverb's tails would fill the silences the test looks for.
        vsd_set_providers({});
        plat_set_program_dir(OSTREVANE_DATA_DIR);
        gGameMode = MODE_PLAY;
    }
    void TearDown() override
    {
        snd_shutdown();
        _VSD_Quit();
        vsd_set_wav_path("");
        vsd_choose_backend(VsdBackend::unset);
        vsd_set_providers({});
        headless_clock_system();
        plat_set_program_dir(nullptr);
        unsetenv("OSTREVANE_REGISTRY");
        gSoundEnabled = 0;
        gGameMode = 0;
        WorldTest::TearDown();
    }
};

TEST_F(SampleSound, TheSignTicksWhereItsScriptPlaysIt)
{
    // Plays go to the real sound system; the test notes when.
    ServiceScope<AudioServices> audio{gAudio};
    audio->snd_play_effect = [](Strat* owner, u8 effect, u32 flags) {
        i8 ch = snd_play_effect(owner, effect, flags);
        if (ch >= 0)
            sPlayedAt.push_back(sTick);
        return ch;
    };
    sPlayedAt.clear();
    snd_start();
    ASSERT_EQ(gSoundEnabled, 1u);
    ASSERT_NE(gSoundManager, nullptr);
    rand_seed(1);
    vm_clear_globals();
    level_load_default_anims();
    level_reset(&gLevel, 0, 0, 0, 0);
    ASSERT_TRUE(level_load_wad(&gLevel));
    ASSERT_EQ(gLevel.effects_count, 2u);
    strat_pool_init(gMap);
    strat_camera_reset();
    textbox_reset_all();
    fx_level_init();
    for (int t = 0; t < kTicks; ++t) {
        sTick = t;
        ++gTickTotal;
        strat_update_all();
        fx_update_particles();
        strat_camera_to_listener();
        textbox_update_all();
        snd_update();
        headless_clock_advance(kTickNs);
    }
    snd_unload_level_banks(0);
    snd_shutdown();

    std::string bytes = dir.read("out.wav");
    ByteReader r;
    rd_init_memory(&r, bytes.data(), bytes.size());
    VsdSample s{};
    ASSERT_TRUE(vsd_wav_read(&r, &s));
    std::vector<i16> pcm(s.pcm, s.pcm + u64(s.frames) * 2);
    delete[] s.pcm;
    ASSERT_GE(s.frames, u32(kTicks - 1) * kTickFrames);
    // The loudest sample of each tick's window.
    std::vector<int> peak(kTicks, 0);
    for (u32 i = 0; i < s.frames && i / kTickFrames < u32(kTicks); ++i)
        peak[i / kTickFrames] = std::max({peak[i / kTickFrames], std::abs(int(pcm[2 * i])), std::abs(int(pcm[2 * i + 1]))});
    // Each play is heard in its own tick (20 ms of the sign's tick, within
    // its hearing range but attenuated), and nothing plays in between.
    ASSERT_GE(sPlayedAt.size(), 2u);
    std::vector<bool> played(kTicks, false);
    for (int t : sPlayedAt)
        played[t] = true;
    for (int t = 0; t < kTicks; ++t) {
        if (played[t])
            EXPECT_GT(peak[t], 1000) << t;
        else
            EXPECT_EQ(peak[t], 0) << t;
    }
}
}
