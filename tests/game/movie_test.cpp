#include "game/game_services.h"
#include "game/movie.h"
#include "platform/headless/headless_audio.h"
#include "platform/headless/headless_clock.h"
#include "platform/headless/headless_window.h"
#include "platform/plat_quit.h"
#include "platform/plat_window.h"
#include "tests/fixtures/movie_builder.h"
#include "tests/fixtures/paced_device.h"
#include "tests/fixtures/sample_data_dir.h"
#include "tests/fixtures/sound_builder.h"
#include "tests/game/screen_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

const std::vector<u32> kColours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0xFFFF00,
                                   0x00FFFF, 0xFF00FF, 0x808080, 0xFF8000, 0x004080};
// MPEG-1 at 90 kHz: frame k of a 30 fps movie is due 3000 k ticks in.
constexpr long long kFrameNs = 1000000000LL / 30;

// What a recording sounds like: the gaps (runs of 4 or more silent frames
// between its first and last loud frame) and the largest step between
// neighbouring samples, the silence before and after it counted.
struct Heard {
    size_t loud_frames = 0;
    size_t gaps = 0;
    int largest_step = 0;
};

Heard listen(const std::vector<i16>& pcm)
{
    Heard h;
    size_t frames = pcm.size() / 2, first = frames, last = 0;
    for (size_t i = 0; i < frames; ++i) {
        if (std::abs(pcm[2 * i]) > 1000 || std::abs(pcm[2 * i + 1]) > 1000) {
            first = std::min(first, i);
            last = i;
            ++h.loud_frames;
        }
    }
    for (size_t i = first, run = 0; i <= last && i < frames; ++i) {
        run = pcm[2 * i] == 0 && pcm[2 * i + 1] == 0 ? run + 1 : 0;
        h.gaps += run == 4;
    }
    for (size_t i = 0; i <= frames; ++i)
        for (size_t c = 0; c < 2; ++c) {
            int before = i > 0 ? pcm[2 * (i - 1) + c] : 0, after = i < frames ? pcm[2 * i + c] : 0;
            h.largest_step = std::max(h.largest_step, std::abs(after - before));
        }
    return h;
}

// Each shown frame, seen from the pump between frames.
struct Shown {
    long long at;
    u32 centre;
    u32 inside;      // the destination rectangle's top-left pixel
    u32 outside;     // the pixel up and left of it (off the screen at 320)
    u32 inside_end;  // its bottom-right pixel
    u32 outside_end; // the pixel down and right of it
    i32 cursor;
    bool audio_open;
    bool audio_heard;
};

struct Movie : ScreenFixture {
    std::vector<Shown> frames;
    // After that many frames: Escape goes down / the window is closed / the
    // clock jumps ahead.
    size_t escape_at = 0;
    size_t close_at = 0;
    size_t late_at = 0;
    long long late_by = 0;
    // Played in step with the clock; every `slow_every`th frame (from
    // `slow_from`) takes `slow_by` longer to show.
    PacedDevice* device = nullptr;
    size_t slow_every = 0, slow_from = 0;
    long long slow_by = 0;
    u32 seen_presents = 0;

    void SetUp() override
    {
        ScreenFixture::SetUp();
        headless_set_pump_hook([](void* ctx) { static_cast<Movie*>(ctx)->on_frame(); }, this);
    }

    static i32 cursor_count()
    {
        plat_cursor_show(true);
        return plat_cursor_show(false);
    }

    void on_frame()
    {
        // The pumps while the sound plays out after the last picture show
        // nothing new.
        u32 presents = headless_present_count();
        bool fresh = presents != seen_presents;
        seen_presents = presents;
        if (!fresh) {
            if (device)
                device->pull_due();
            return;
        }
        u32 w = gScreenMetrics.width, h = gScreenMetrics.height;
        u32 l = w > 320 ? w / 8 : 0, t = w > 320 ? h / 8 : 0;
        Shown s{};
        s.at = headless_clock_now();
        s.centre = shown(w / 2, h / 2);
        s.inside = shown(l, t);
        s.outside = l ? shown(l - 1, t - 1) : 0;
        s.inside_end = shown(w - l - 1, h - t - 1);
        s.outside_end = l ? shown(w - l, h - t) : 0;
        s.cursor = cursor_count();
        s.audio_open = headless_audio_is_open();
        if (device) {
            device->pull_due();
            if (slow_every && frames.size() >= slow_from && (frames.size() - slow_from) % slow_every == 0) {
                headless_clock_advance(slow_by);
                device->pull_due();
            }
        } else if (s.audio_open) {
            std::vector<i16> pcm(2 * 2048);
            headless_audio_pull(pcm.data(), 2048);
            for (i16 v : pcm)
                s.audio_heard |= v != 0;
        }
        frames.push_back(s);
        if (frames.size() == escape_at)
            headless_key(KEY_ESCAPE, true);
        if (frames.size() == close_at)
            headless_event_close();
        if (frames.size() == late_at)
            headless_clock_advance(late_by);
    }

    void put(const std::string& name, const std::string& bytes)
    {
        ASSERT_FALSE(bytes.empty());
        dir.write("prog/movies/" + name, bytes);
    }
};

TEST_F(Movie, PlaysPacedIntoTheInsetRectangle)
{
    struct Case {
        u32 width, height;
        bool rgb565;
    };
    for (Case c : {Case{320, 240, true}, Case{640, 480, true}, Case{640, 480, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + (c.rgb565 ? " 565" : " 555"));
        frames.clear();
        open_screen(c.width, c.height, c.rgb565);
        put("111INTRO.DAT", movie_solid(kColours, 0));
        sSound.clear();
        i32 cursor = cursor_count();
        gMovieFailed = 1;
        movie_play("111INTRO.DAT");

        EXPECT_EQ(gMovieFailed, 0);
        EXPECT_EQ(sSound, (std::vector<std::string>{"shutdown", "start"}));
        ASSERT_EQ(frames.size(), kColours.size());
        for (size_t k = 0; k < frames.size(); ++k) {
            SCOPED_TRACE("frame " + std::to_string(k));
            const Shown& s = frames[k];
            EXPECT_TRUE(near(s.centre, kColours[k], 24)) << std::hex << s.centre;
            EXPECT_TRUE(near(s.inside, kColours[k], 24)) << std::hex << s.inside;
            EXPECT_TRUE(near(s.inside_end, kColours[k], 24)) << std::hex << s.inside_end;
            EXPECT_EQ(s.outside, 0u);
            EXPECT_EQ(s.outside_end, 0u);
            EXPECT_EQ(s.cursor, cursor - 1) << "hidden while it plays";
            // Due k frames after the first; the clock steps 1 ms a read.
            EXPECT_NEAR(double(s.at - frames[0].at), double(k * kFrameNs), 3.0 * kMsNs);
        }
        EXPECT_EQ(cursor_count(), cursor);
        EXPECT_EQ(shown(c.width / 2, c.height / 2), 0u) << "black after";
        disp_close();
        disp_free_drivers();
        unsetenv("OSTREVANE_PIXEL_LAYOUT");
    }
}

TEST_F(Movie, LateFramesShowAtOnceAndNoneIsDropped)
{
    open_screen(320, 240);
    put("LATE.DAT", movie_solid(kColours, 0));
    late_at = 4;
    late_by = 100 * kMsNs;
    movie_play("LATE.DAT");
    ASSERT_EQ(frames.size(), kColours.size());
    // Frames 4 to 6 were due by the time the clock's jump of 100 ms ended.
    EXPECT_NEAR(double(frames[4].at - frames[3].at), double(late_by), 3.0 * kMsNs);
    for (size_t k = 5; k < 7; ++k)
        EXPECT_LE(frames[k].at - frames[k - 1].at, 3 * kMsNs) << "frame " << k;
    // Then back on the movie's own schedule.
    EXPECT_NEAR(double(frames[8].at - frames[7].at), double(kFrameNs), 3.0 * kMsNs);
    for (size_t k = 0; k < frames.size(); ++k)
        EXPECT_TRUE(near(frames[k].centre, kColours[k], 24)) << "frame " << k;
}

TEST_F(Movie, EscapeEndsItAfterTheFrameShown)
{
    open_screen(640, 480);
    put("EULOGY.DAT", movie_solid(kColours, 440));
    i32 cursor = cursor_count();
    escape_at = 3;
    movie_play("EULOGY.DAT");
    EXPECT_EQ(frames.size(), 3u);
    EXPECT_EQ(gMovieFailed, 0);
    EXPECT_EQ(sSound, (std::vector<std::string>{"shutdown", "start"}));
    EXPECT_EQ(cursor_count(), cursor);
    EXPECT_EQ(shown(320, 240), 0u);
}

// The shut-down follows a quit request: the sound is not started again, and
// a movie asked for afterwards is not played.
TEST_F(Movie, AQuitRequestEndsItAfterTheFrameShownAndSkipsTheNext)
{
    open_screen(640, 480);
    put("EULOGY.DAT", movie_solid(kColours, 440));
    i32 cursor = cursor_count();
    close_at = 3;
    movie_play("EULOGY.DAT");
    EXPECT_EQ(frames.size(), 3u);
    EXPECT_EQ(gMovieFailed, 0);
    EXPECT_EQ(sSound, std::vector<std::string>{"shutdown"});
    EXPECT_EQ(cursor_count(), cursor);
    EXPECT_EQ(shown(320, 240), 0u);

    frames.clear();
    sSound.clear();
    movie_play("EULOGY.DAT");
    EXPECT_TRUE(frames.empty());
    EXPECT_TRUE(sSound.empty());
    plat_quit_forget();
}

TEST_F(Movie, TheAudioTrackPlaysOnTheSoundOutputWhileTheMovieRuns)
{
    open_screen(320, 240);
    put("TONE.DAT", movie_solid(kColours, 440));
    movie_play("TONE.DAT");
    ASSERT_EQ(frames.size(), kColours.size());
    EXPECT_TRUE(frames[0].audio_open);
    bool heard = false;
    for (const Shown& s : frames)
        heard |= s.audio_heard;
    EXPECT_TRUE(heard);
    EXPECT_FALSE(headless_audio_is_open()) << "free again for the game's sound system";

    // Taken by someone else: the movie plays silent.
    frames.clear();
    headless_audio_fail_open(true);
    movie_play("TONE.DAT");
    headless_audio_fail_open(false);
    EXPECT_EQ(frames.size(), kColours.size());
    EXPECT_EQ(gMovieFailed, 0);
}

// The sample data's start-up logo, whose sound lags its pictures in the
// file by half a second, played to a device that takes the sound as the
// clock runs while pictures are slow to show: late pictures show late, and
// the sound plays on without a gap or a step, also when the movie is ended
// halfway.
TEST_F(Movie, SlowPicturesNeverStarveTheSound)
{
    std::ifstream in(std::string(sample_data_dir()) + "/movies/marbecklogompeg.dat", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    put("LOGO.DAT", bytes.str());
    open_screen(640, 480);
    PacedDevice paced;
    device = &paced;
    paced.pull_at_sleeps();
    struct Case {
        const char* what;
        size_t slow_every, slow_from;
        long long slow_by;
        size_t escape_at, close_at;
    };
    const Case cases[] = {
        {"every fifth picture 300 ms late", 5, 5, 300 * kMsNs, 0, 0},
        {"one picture 800 ms late", 1000, 2, 800 * kMsNs, 0, 0},
        {"no slow picture", 0, 0, 0, 0, 0},
        {"Escape halfway", 0, 0, 0, 20, 0},
        {"the window closed halfway", 0, 0, 0, 0, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frames.clear();
        paced = PacedDevice{};
        slow_every = c.slow_every;
        slow_from = c.slow_from;
        slow_by = c.slow_by;
        escape_at = c.escape_at;
        close_at = c.close_at;
        movie_play("LOGO.DAT");
        headless_key(KEY_ESCAPE, false);
        plat_quit_forget();
        EXPECT_EQ(frames.size(), c.escape_at + c.close_at ? 20u : 45u);
        EXPECT_FALSE(headless_audio_is_open());
        Heard h = listen(paced.heard);
        // The tone is 1.5 s long.
        EXPECT_GT(h.loud_frames, c.escape_at + c.close_at ? 20000u : 60000u);
        EXPECT_EQ(h.gaps, 0u);
        EXPECT_LE(h.largest_step, 8192) << "a quarter of full scale";
    }
    PacedDevice::stop_at_sleeps();
}

// A movie whose sound outlasts its ten pictures by more than a second: the
// sound plays out after the last picture, and Escape, the window's close or
// a quit request, arriving mid-wait 300 ms after it, ends that at once.
TEST_F(Movie, TheSoundPlaysOutAfterTheLastPictureUntilStopped)
{
    MovieSpec spec;
    spec.tone_hz = 440;
    spec.tone_seconds = 1.5;
    spec.paint = [](u32 frame, u32, u32) { return kColours[frame]; };
    put("OUTRO.DAT", movie_mpeg(spec));
    open_screen(320, 240);
    enum Stop { kNone, kEscape, kClose, kQuit };
    struct Player {
        Movie* self;
        PacedDevice paced;
        Stop stop;
        long long stopped_at;
    } player{this, {}, kNone, -1};
    device = &player.paced;
    headless_clock_set_sleep_hook(
        [](void* ctx) {
            auto* p = static_cast<Player*>(ctx);
            p->paced.pull_due();
            const std::vector<Shown>& shown = p->self->frames;
            long long now = headless_clock_now();
            if (p->stop == kNone || p->stopped_at >= 0 || shown.size() < kColours.size() ||
                now < shown.back().at + 300 * kMsNs)
                return;
            p->stopped_at = now;
            if (p->stop == kEscape)
                headless_key(KEY_ESCAPE, true);
            else if (p->stop == kClose)
                headless_event_close();
            else
                plat_quit_request();
        },
        &player);
    struct Case {
        const char* what;
        Stop stop;
        std::vector<std::string> sound;
    };
    const std::vector<std::string> around = {"shutdown", "start"};
    for (const Case& c : {Case{"played out", kNone, around}, Case{"Escape", kEscape, around},
                          Case{"the window closed", kClose, {"shutdown"}},
                          Case{"a quit request", kQuit, {"shutdown"}}}) {
        SCOPED_TRACE(c.what);
        frames.clear();
        sSound.clear();
        player.paced = PacedDevice{};
        player.stop = c.stop;
        player.stopped_at = -1;
        movie_play("OUTRO.DAT");
        long long ended = headless_clock_now();
        EXPECT_EQ(frames.size(), kColours.size());
        headless_key(KEY_ESCAPE, false);
        plat_pump_events();
        plat_quit_forget();
        EXPECT_EQ(gMovieFailed, 0);
        EXPECT_EQ(sSound, c.sound);
        EXPECT_FALSE(headless_audio_is_open());
        Heard h = listen(player.paced.heard);
        EXPECT_EQ(h.gaps, 0u);
        EXPECT_LE(h.largest_step, 8192) << "a quarter of full scale";
        if (c.stop == kNone) {
            EXPECT_GT(h.loud_frames, 60000u) << "the whole 1.5 s";
        } else {
            ASSERT_GE(player.stopped_at, 0);
            EXPECT_LE(ended - player.stopped_at, 100 * kMsNs);
            EXPECT_LT(h.loud_frames, 44100u);
        }
    }
    headless_clock_set_sleep_hook(nullptr, nullptr);
}

TEST_F(Movie, FilesThatDoNotPlay)
{
    open_screen(320, 240);
    std::string good = movie_solid(kColours, 440);
    std::string random(4096, '\0');
    u32 seed = 12345;
    for (char& c : random) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 16);
    }
    put("RANDOM.DAT", random);
    dir.write("prog/movies/EMPTY.DAT", "");
    put("HALF.DAT", good.substr(0, good.size() / 2));
    put("MUTE.DAT", movie_solid(kColours, 0));
    // Sound and no picture.
    put("SOUND.DAT", sound_wav(22050, 1, 16, sound_sine(22050, 22050, 440, 8000)));

    struct Case {
        const char* name;
        std::vector<std::string> sound;
        bool opened;
        size_t min_frames, max_frames;
    };
    const std::vector<std::string> around = {"shutdown", "start"};
    for (const Case& c : {Case{"MISSING.DAT", {}, false, 0, 0}, Case{"RANDOM.DAT", around, false, 0, 0},
                          Case{"EMPTY.DAT", around, false, 0, 0}, Case{"SOUND.DAT", around, false, 0, 0},
                          Case{"HALF.DAT", around, true, 1, kColours.size() - 1},
                          Case{"MUTE.DAT", around, true, kColours.size(), kColours.size()}}) {
        SCOPED_TRACE(c.name);
        frames.clear();
        sSound.clear();
        sDebug.clear();
        gMovieFailed = 1;
        movie_play(c.name);
        EXPECT_EQ(sSound, c.sound);
        EXPECT_EQ(gMovieFailed, 0);
        EXPECT_GE(frames.size(), c.min_frames);
        EXPECT_LE(frames.size(), c.max_frames);
        bool open_failed = !sDebug.empty() && sDebug[0].find("plat_movie_open") != std::string::npos;
        EXPECT_EQ(open_failed, !c.opened && !c.sound.empty());
    }
}

// The last picture runs on in zeros (which a picture may end with): within
// eight times its pixels' bytes (4 MB at least) it plays; past that the
// movie ends there with a debug line, and the game goes on. A movie of one
// picture runs on while it opens, past what any picture can need.
TEST_F(Movie, APictureThatRunsOnPastItsSizeEndsTheMovie)
{
    open_screen(320, 240);
    // Ended while it opens, the movie has not failed: it did not run.
    struct Case {
        u32 width, height, pictures;
        u64 run_on;
        bool ends;
        u32 failed;
    };
    for (Case c : {Case{160, 120, 3, 3u << 20, false, 0}, Case{160, 120, 3, 6u << 20, true, 1},
                   Case{1024, 768, 3, 6u << 20, false, 0}, Case{160, 120, 1, 12u << 20, true, 0}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", " +
                     std::to_string(c.run_on >> 20) + " MB");
        MovieSpec spec;
        spec.width = c.width;
        spec.height = c.height;
        spec.frames = c.pictures;
        spec.tone_hz = 440;
        spec.paint = [](u32 frame, u32, u32) { return kColours[frame]; };
        dir.write("prog/movies/RUNON.DAT", "");
        ASSERT_TRUE(movie_write_run_on(dir.file("prog/movies/RUNON.DAT"), spec, c.run_on));
        frames.clear();
        sSound.clear();
        sDebug.clear();
        movie_play("RUNON.DAT");
        EXPECT_EQ(sSound, (std::vector<std::string>{"shutdown", "start"}));
        EXPECT_FALSE(headless_audio_is_open());
        EXPECT_EQ(gMovieFailed, c.failed);
        EXPECT_EQ(frames.size(), c.pictures - c.ends);
        const std::vector<std::string> ended = {"movie: a picture runs past what its size can need; the movie ends\n"};
        EXPECT_EQ(sDebug, c.ends ? ended : std::vector<std::string>{});
    }
    // The next movie plays.
    frames.clear();
    put("NEXT.DAT", movie_solid(kColours, 0));
    movie_play("NEXT.DAT");
    EXPECT_EQ(frames.size(), kColours.size());
    EXPECT_EQ(gMovieFailed, 0);
}

TEST_F(Movie, SetUpOrFrameFailuresAfterTheOpenAreFailures)
{
    put("111INTRO.DAT", movie_solid(kColours, 0));
    // No display open: nothing to play on.
    movie_play("111INTRO.DAT");
    EXPECT_EQ(gMovieFailed, 1);
    EXPECT_EQ(sSound, (std::vector<std::string>{"shutdown", "start"}));
    EXPECT_TRUE(frames.empty());

    open_screen(320, 240);
    headless_display_faults().lock_fails = true;
    movie_play("111INTRO.DAT");
    headless_display_faults().lock_fails = false;
    EXPECT_EQ(gMovieFailed, 1);
    EXPECT_TRUE(frames.empty());

    // A lost screen on the third frame.
    escape_at = 0;
    late_at = 0;
    frames.clear();
    struct Lose {
        static void at_two(void* ctx)
        {
            auto* self = static_cast<Movie*>(ctx);
            self->on_frame();
            if (self->frames.size() == 2)
                headless_display_faults().flips_lost = 1;
        }
    };
    headless_set_pump_hook(Lose::at_two, this);
    movie_play("111INTRO.DAT");
    headless_display_faults().flips_lost = 0;
    EXPECT_EQ(frames.size(), 2u);
    EXPECT_EQ(gMovieFailed, 1);
}

TEST_F(Movie, IntrosOfMapsTwoAndThreeOfLevelThreePlayMapOne)
{
    open_screen(320, 240);
    put("131INTRO.DAT", movie_solid({0xFF0000, 0xFF0000}, 0));
    put("132INTRO.DAT", movie_solid({0x0000FF, 0x0000FF}, 0));
    put("134INTRO.DAT", movie_solid({0x00FF00, 0x00FF00}, 0));
    struct Case {
        const char* name;
        u32 colour;
    };
    for (Case c : {Case{"132INTRO.DAT", 0xFF0000}, Case{"133INTRO.DAT", 0xFF0000}, Case{"131INTRO.DAT", 0xFF0000},
                   Case{"134INTRO.DAT", 0x00FF00}}) {
        SCOPED_TRACE(c.name);
        frames.clear();
        movie_play(c.name);
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_TRUE(near(frames[0].centre, c.colour, 24)) << std::hex << frames[0].centre;
    }

    struct Match {
        const char* a;
        const char* b;
        i32 result;
    };
    for (Match m : {Match{"132INTRO.DAT", "132INTRO", 0}, Match{"132INT", "132INTRO", 0}, Match{"132INTRO", "132INTRO", 0},
                    Match{"", "132INTRO", 1}, Match{"232INTRO.DAT", "132INTRO", 1},
                    Match{"131INTRO.DAT", "132INTRO", 1}, Match{"132intro.dat", "132INTRO", 1}})
        EXPECT_EQ(movie_name_matches(m.a, m.b), m.result) << m.a << " / " << m.b;
}
} // namespace
