/*
 * Checks the slideshow player on a headless 320x240 screen. The fixture swaps the renderer's
 * backdrop copy and present, and the audio slot calls, for lambdas that capture nothing and write
 * into the static fields. The tests can then read which pictures were copied, when each present
 * came on the headless clock, and what each slot was told. Pictures are 32x24 BMPs written under
 * prog/. Narrations are registered by name with a length, and each SetUp clears all recorded state
 * before the screen opens.
 */
#include "core/reg_store.h"
#include "game/slides.h"
#include "platform/headless/headless_window.h"
#include "platform/plat_clock.h"
#include "platform/plat_quit.h"
#include "render/render_services.h"
#include "tests/fixtures/bmp_fixture.h"
#include "tests/game/screen_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

// The renderer and the file-sound slots recorded: each picture's centre
// colour when it is copied, the clock at each present, the slot calls.
// A narration plays for its length on the clock; one marked endless never
// reports its end.
struct Slides : ScreenFixture {
    ServiceScope<RenderServices> render{gRender};
    static inline std::vector<u32> sPictures;
    static inline std::vector<long long> sPresents;
    static inline std::vector<std::string> sSlots;
    static inline std::map<std::string, u32> sNarrations;
    // When set, slot 1 reports its narration as still playing whatever the clock says.
    static inline bool sEndless;
    // sPlayingUntil is the clock millisecond at which slot 1's narration stops; sPlayingMs is its
    // length, handed back by stream_get_slot_ms.
    static inline u32 sPlayingUntil, sPlayingMs;
    static inline i32 sUpdates;

    void SetUp() override
    {
        ScreenFixture::SetUp();
        sPictures.clear();
        sPresents.clear();
        sSlots.clear();
        sNarrations.clear();
        sEndless = false;
        sPlayingUntil = sPlayingMs = 0;
        sUpdates = 0;
        render->render_blit_backdrop = [](PlatSurface* s) {
            PlatLock lock;
            ASSERT_EQ(plat_surface_lock(s, true, &lock), PLAT_OK);
            // Reads the centre pixel as two bytes, at row height/2 and column width/2, using the
            // lock's pitch for the row stride.
            const u8* p = lock.bits + size_t(lock.height / 2) * lock.pitch + size_t(lock.width / 2) * 2;
            // The two bytes form a little-endian 16-bit value, so the expected colours lose low
            // bits: 0xFF0000 reads back as 0xF80000 and 0x00FF00 as 0x00FC00.
            sPictures.push_back(rgb_of(u32(p[0]) | u32(p[1]) << 8));
            plat_surface_unlock(s);
        };
        render->render_present = [] {
            sPresents.push_back(headless_clock_now());
            return u32(PLAT_OK);
        };
        audio->snd_update = [] { sUpdates++; };
        audio->stream_clear_slot = [](i32 slot) { sSlots.push_back("clear " + std::to_string(slot)); };
        // Every call is logged, but only slot 1 with a registered name starts a narration and
        // returns 1; the looping music in slot 0 returns 0.
        audio->stream_play_slot_file = [](const char* name, i32 slot, i32 loop) {
            sSlots.push_back(std::string("play ") + name + " " + std::to_string(slot) + " " + std::to_string(loop));
            auto it = sNarrations.find(name);
            if (slot != 1 || it == sNarrations.end())
                return 0;
            sPlayingMs = it->second;
            // The end time is now in milliseconds plus the length: a 2500 ms narration started at
            // 1000 ms plays until 3500.
            sPlayingUntil = u32(headless_clock_now() / kMsNs) + it->second;
            return 1;
        };
        audio->stream_get_slot_state = [](i32 slot) {
            // Returns 2 only for slot 1 while its narration is endless or not yet past
            // sPlayingUntil, and 0 for everything else.
            return slot == 1 && (sEndless || u32(headless_clock_now() / kMsNs) < sPlayingUntil) ? 2 : 0;
        };
        audio->stream_get_slot_ms = [](i32 slot) { return slot == 1 ? sPlayingMs : 0u; };
        open_screen(320, 240);
    }

    void picture(const std::string& name, u32 colour)
    {
        // Fills every pixel of the 32x24 picture with one colour, so the centre pixel read at the
        // copy identifies the picture.
        dir.write("prog/" + name, bmp_build({32, 24, 24, {}, std::vector<u32>(32 * 24, colour), {}}));
    }
    // The slot plays `name` for `ms`.
    static void narration(const std::string& name, u32 ms) { sNarrations[name] = ms; }
    // Milliseconds from each present to the next, the last to the return.
    std::vector<double> holds(long long end) const
    {
        std::vector<double> out;
        for (size_t i = 0; i < sPresents.size(); ++i)
            out.push_back(double((i + 1 < sPresents.size() ? sPresents[i + 1] : end) - sPresents[i]) / kMsNs);
        return out;
    }
};

TEST_F(Slides, TheDelayIsWholeSecondsOfFrameAdvanceDelay)
{
    EXPECT_EQ(slides_delay_ms(), 1000u) << "absent: one second";
    struct Case {
        float value;
        u32 ms;
    };
    // A minute at most: a show cannot be skipped.
    for (Case c : {Case{1.5f, 1000}, Case{0.5f, 0}, Case{2.99f, 2000}, Case{-3.0f, 0}, Case{60.5f, 60000},
                   Case{1e9f, 60000}, Case{INFINITY, 60000}, Case{-INFINITY, 0}, Case{NAN, 1000}}) {
        // The delay is read from the settings store each time, so setting it between calls is
        // enough.
        ASSERT_TRUE(reg_set_float("FrameAdvanceDelay", c.value));
        EXPECT_EQ(slides_delay_ms(), c.ms) << c.value;
    }
}

TEST_F(Slides, PicturesWithoutNarrationHoldForTheDelay)
{
    picture("In/In001.bmp", 0xFF0000);
    picture("In/In002.bmp", 0x00FF00);
    for (float delay : {1.0f, 2.5f, 0.5f}) {
        SCOPED_TRACE(delay);
        ASSERT_TRUE(reg_set_float("FrameAdvanceDelay", delay));
        // SetUp runs once per test, so the recordings are cleared by hand for each delay.
        sPictures.clear();
        sPresents.clear();
        sUpdates = 0;
        slides_play(1);
        long long end = headless_clock_now();
        EXPECT_EQ(sPictures, (std::vector<u32>{0xF80000, 0x00FC00}));
        double ms = double(slides_delay_ms());
        for (double hold : holds(end)) {
            // Each hold must be longer than the delay but within 5 ms of it; with 0.5 the delay is
            // 0 ms.
            EXPECT_GT(hold, ms);
            EXPECT_LE(hold, ms + 5);
        }
        EXPECT_GE(sUpdates, 2) << "at least one sound update a picture";
    }
}

TEST_F(Slides, NarrationHoldsItsPictureForItsLength)
{
    picture("In/In001.bmp", 0xFF0000);
    picture("In/In002.bmp", 0x00FF00);
    picture("In/In003.bmp", 0x0000FF);
    // Narrations are keyed by the name the player passes to the slot, which uses backslashes and
    // .wav, while pictures are files with slashes.
    narration("In\\In001.wav", 2500);
    narration("In\\In003.wav", 300);
    slides_play(1);
    long long end = headless_clock_now();
    std::vector<double> h = holds(end);
    ASSERT_EQ(h.size(), 3u);
    EXPECT_NEAR(h[0], 2500, 5) << "the narration, not the delay";
    EXPECT_NEAR(h[1], 1000, 5) << "no narration: the delay";
    EXPECT_NEAR(h[2], 300, 5);
    // The music loops in slot 0; slot 1 is emptied before every narration.
    EXPECT_EQ(sSlots, (std::vector<std::string>{"clear 0", "clear 1", "play In\\In.wav 0 1", "clear 1",
                                                "play In\\In001.wav 1 0", "clear 1", "play In\\In002.wav 1 0",
                                                "clear 1", "play In\\In003.wav 1 0"}));
}

TEST_F(Slides, TheFirstMissingNumberEndsTheShow)
{
    picture("Out/Out001.bmp", 0xFF0000);
    picture("Out/Out002.bmp", 0x00FF00);
    // Out003 is missing, so Out004 is never reached; In003 belongs to the opening show, which this
    // call does not play.
    picture("Out/Out004.bmp", 0x0000FF);
    picture("In/In003.bmp", 0xFFFFFF);
    // A zero delay keeps each hold near zero, so the test runs quickly.
    ASSERT_TRUE(reg_set_float("FrameAdvanceDelay", 0.0f));
    slides_play(0);
    EXPECT_EQ(sPictures, (std::vector<u32>{0xF80000, 0x00FC00}));
    // The third slot call follows the two clears, so slides_play(0) plays the Out set's music.
    EXPECT_EQ(sSlots.at(2), "play Out\\Out.wav 0 1");

    // No first picture: the music has started, nothing is drawn.
    sPictures.clear();
    sPresents.clear();
    sSlots.clear();
    // The In set has only In003, so In001 is missing and the show stops before any picture.
    slides_play(1);
    EXPECT_TRUE(sPictures.empty());
    EXPECT_TRUE(sPresents.empty());
    EXPECT_EQ(sSlots.back(), "play In\\In.wav 0 1");
}

TEST_F(Slides, ANarrationThatNeverEndsIsHeldForItsLengthAndASecond)
{
    picture("In/In001.bmp", 0xFF0000);
    picture("In/In002.bmp", 0x00FF00);
    narration("In\\In001.wav", 400);
    ASSERT_TRUE(reg_set_float("FrameAdvanceDelay", 0.0f));
    sEndless = true;
    slides_play(1);
    std::vector<double> h = holds(headless_clock_now());
    ASSERT_EQ(h.size(), 2u);
    // An endless 400 ms narration is held for its length plus a second, 1400 ms; the second
    // picture has no narration and a zero delay.
    EXPECT_NEAR(h[0], 1400, 5);
    EXPECT_LE(h[1], 5);
}

// A close while the first picture holds ends the show; a show asked for
// afterwards starts nothing, not even its music.
TEST_F(Slides, AQuitRequestEndsTheShowAtOnce)
{
    picture("In/In001.bmp", 0xFF0000);
    picture("In/In002.bmp", 0x00FF00);
    // Static so that the pump hook, which captures nothing, can read the deadline.
    static long long sCloseAt;
    sCloseAt = headless_clock_now() + 400 * kMsNs;
    // The hook runs at each window pump and posts a window close once the clock reaches 400 ms
    // past the start.
    headless_set_pump_hook(
        [](void*) {
            if (headless_clock_now() >= sCloseAt)
                headless_event_close();
        },
        nullptr);
    slides_play(1);
    EXPECT_EQ(sPictures, std::vector<u32>{0xF80000});
    ASSERT_EQ(sPresents.size(), 1u);
    // Only the first picture is presented, and the show returns about 400 ms after that present,
    // when the close arrives.
    EXPECT_NEAR(double(headless_clock_now() - sPresents[0]) / kMsNs, 400, 5);

    sSlots.clear();
    slides_play(0);
    EXPECT_TRUE(sSlots.empty());
    // Removes the hook and calls plat_quit_forget before the test ends.
    headless_set_pump_hook(nullptr, nullptr);
    plat_quit_forget();
}

TEST_F(Slides, WithTheDisplayClosedTheShowReturnsAtOnce)
{
    picture("Out/Out001.bmp", 0xFF0000);
    disp_close();
    long long start = headless_clock_now();
    slides_play(0);
    EXPECT_TRUE(sPictures.empty());
    EXPECT_TRUE(sPresents.empty());
    // With the display closed the show copies and presents nothing and returns within 5 ms of
    // clock time.
    EXPECT_LE(headless_clock_now() - start, 5 * kMsNs);
}
} // namespace
