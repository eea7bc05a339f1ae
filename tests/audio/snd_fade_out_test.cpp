// The sound system's restart and close, heard through the sound device and
// in the WAV dump while loud music plays: what plays fades out first, with
// no step over 1 % of full scale between neighbouring samples, a quit
// request or not, and the fade never holds the program long.
#include "audio/snd_system.h"
#include "audio/stream_music.h"
#include "audio/vsd_backend.h"
#include "audio/vsd_provider.h"
#include "audio/vsd_wav.h"
#include "platform/plat_files.h"
#include "platform/plat_quit.h"
#include "tests/audio/vsd_fixture.h"
#include "tests/fixtures/paced_device.h"
#include "tests/fixtures/registry_fixture.h"
#include "world/world_services.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
constexpr long long kMsNs = 1000000;
// 1 % of full scale.
constexpr int kMaxStep = 327;

// The largest step between neighbouring samples of one side, the silence
// before and after the capture counted, and the loudest sample.
struct Heard {
    int largest_step = 0;
    int peak = 0;
};

Heard listen(const std::vector<i16>& pcm)
{
    Heard h;
    size_t frames = pcm.size() / 2;
    for (size_t i = 0; i <= frames; ++i)
        for (size_t c = 0; c < 2; ++c) {
            int before = i > 0 ? pcm[2 * (i - 1) + c] : 0, after = i < frames ? pcm[2 * i + c] : 0;
            h.largest_step = std::max(h.largest_step, std::abs(after - before));
            h.peak = std::max(h.peak, std::abs(after));
        }
    return h;
}

// A WAV dump's frames.
std::vector<i16> wav_frames(const std::string& bytes)
{
    if (bytes.size() < VSD_WAV_HEADER_SIZE)
        return {};
    std::vector<i16> pcm((bytes.size() - VSD_WAV_HEADER_SIZE) / 2);
    std::memcpy(pcm.data(), bytes.data() + VSD_WAV_HEADER_SIZE, pcm.size() * 2);
    return pcm;
}

struct SndFadeOut : RegistryTest {
    TempDir data;
    PacedDevice device;
    u32 saved_enabled = gSoundEnabled;

    void SetUp() override
    {
        RegistryTest::SetUp();
        write_store("");
        plat_set_program_dir(data.path.c_str());
        std::string s = sound_sample(22050, 100, 0, 0, sound_constant(2000, 500));
        data.write("Wads/FESOUND.WAD", sound_fesound(s, s, s));
        // A low tone near full scale: its own steps are a third of the limit.
        data.write("Music/VILLAGE.ASF", sound_wav(44100, 1, 16, sound_sine(44100, 44100, 55, 32000)));
        headless_clock_manual(0);
        gSpeechLine = -1;
    }
    void TearDown() override
    {
        snd_shutdown();
        _VSD_Quit();
        PacedDevice::stop_at_sleeps();
        headless_clock_system();
        plat_quit_forget();
        plat_set_program_dir(nullptr);
        vsd_choose_backend(VsdBackend::unset);
        vsd_set_wav_path("");
        vsd_reset_providers();
        gSoundEnabled = saved_enabled;
        RegistryTest::TearDown();
    }

    // The sound system started and the music playing at full volume for
    // `ms` milliseconds of frames.
    void play_music(u32 ms)
    {
        snd_start();
        ASSERT_NE(gSoundManager, nullptr);
        snd_set_music_volume(128, 128);
        stream_play_music(1, 0);
        run(ms);
        ASSERT_NE(gMusic.channel, nullptr);
    }
    void run(u32 ms)
    {
        for (u32 t = 0; t < ms; t += 10) {
            headless_clock_advance(10 * kMsNs);
            snd_update();
            device.pull_due();
        }
    }
};

// A return to the title restarts the sound system; a movie, the closing
// slideshow and the exit close it, the exit at a quit request too (a signal
// or the window's close at the title).
TEST_F(SndFadeOut, RestartAndCloseFadeWhatPlaysOut)
{
    enum Change { RESTART, CLOSE, QUIT_CLOSE, LEVEL_UNLOAD };
    struct Case {
        const char* what;
        VsdBackend backend;
        bool reverb;
        Change change;
    };
    std::vector<Case> cases = {
        {"restart, sound device", VsdBackend::sdl, false, RESTART},
        {"close, sound device", VsdBackend::sdl, false, CLOSE},
        {"close at a quit request, sound device", VsdBackend::sdl, false, QUIT_CLOSE},
        {"restart, WAV dump", VsdBackend::wav, false, RESTART},
        {"close, WAV dump", VsdBackend::wav, false, CLOSE},
        // A demo's level load stops the music without a restart.
        {"level unload, sound device", VsdBackend::sdl, false, LEVEL_UNLOAD},
    };
    if (vsd_provider_available()) {
        cases.push_back({"restart, sound device with the reverb", VsdBackend::sdl, true, RESTART});
        cases.push_back({"close, WAV dump with the reverb", VsdBackend::wav, true, CLOSE});
        cases.push_back({"level unload, sound device with the reverb", VsdBackend::sdl, true, LEVEL_UNLOAD});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vsd_choose_backend(c.backend);
        if (c.reverb)
            vsd_reset_providers();
        else
            vsd_set_providers({});
        vsd_set_wav_path(dir.file("before.wav"));
        device = PacedDevice{};
        device.pull_at_sleeps();
        play_music(300);
        ASSERT_EQ(g3dProvider != 0, c.reverb);

        vsd_set_wav_path(dir.file("after.wav"));
        if (c.change == RESTART)
            snd_start();
        else if (c.change == LEVEL_UNLOAD)
            snd_unload_level_banks(0);
        if (c.change == RESTART || c.change == LEVEL_UNLOAD)
            run(100);
        if (c.change == QUIT_CLOSE)
            plat_quit_request();
        snd_shutdown();
        _VSD_Quit();
        plat_quit_forget();

        std::vector<i16> heard = device.heard;
        if (c.backend == VsdBackend::wav) {
            heard = wav_frames(dir.read("before.wav"));
            std::vector<i16> after = wav_frames(dir.read("after.wav"));
            if (c.change == RESTART) {
                ASSERT_FALSE(after.empty());
            }
            heard.insert(heard.end(), after.begin(), after.end());
        }
        Heard h = listen(heard);
        EXPECT_GT(h.peak, 12000) << "loud music before the change";
        EXPECT_LE(h.largest_step, kMaxStep);
        PacedDevice::stop_at_sleeps();
    }
}

// A device that never asked, one that stopped asking (the headless device
// nobody pulls, or one that went away), with a quit request or without: the
// close does not wait on the device, or not for long.
TEST_F(SndFadeOut, TheFadeNeverHoldsTheProgram)
{
    struct Case {
        const char* what;
        bool pulled;
        bool quit;
        long long longest;
    } cases[] = {
        {"never asked", false, false, 0},
        {"stopped asking", true, false, 100 * kMsNs},
        {"stopped asking, a quit request", true, true, 100 * kMsNs},
    };
    vsd_choose_backend(VsdBackend::sdl);
    vsd_set_providers({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        snd_start();
        snd_set_music_volume(128, 128);
        stream_play_music(1, 0);
        snd_update();
        if (c.pulled) {
            device = PacedDevice{};
            device.pull_due();
            headless_clock_advance(50 * kMsNs);
            device.pull_due();
            ASSERT_FALSE(device.heard.empty());
        }
        if (c.quit)
            plat_quit_request();
        long long before = headless_clock_now();
        snd_shutdown();
        EXPECT_EQ(gSoundManager, nullptr);
        EXPECT_FALSE(headless_audio_is_open());
        EXPECT_LE(headless_clock_now() - before, c.longest);
        plat_quit_forget();
    }
}
}
