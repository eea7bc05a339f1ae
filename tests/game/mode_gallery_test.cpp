// The gallery shows the map's picture until a key or button goes down, a
// quit is requested or just over ten seconds pass, pumping the window's
// events and sleeping between polls; then it fades back to the map select. The sprite panel
// draws its three sprites.
#include "tests/game/mode_fixture.h"

#include "game/mode_handlers.h"
#include "input/input_devices.h"
#include "platform/headless/headless_clock.h"
#include "platform/headless/headless_input.h"
#include "platform/headless/headless_window.h"
#include "platform/plat_quit.h"

struct GalleryFixture : ModeFixture {
    ServiceScope<GameFlowServices> flow{gGameFlow};
    static inline std::vector<std::string> sCalls;
    static inline i32 sPumps;
    // The manual clock's time at which a key goes down / the window is
    // closed; 0 for none.
    static inline long long sPressAt;
    static inline long long sCloseAt;
    static inline i32 sJoy;

    void SetUp() override
    {
        ModeFixture::SetUp();
        sCalls.clear();
        sPumps = 0;
        sPressAt = sCloseAt = 0;
        // The clock stands still except for the wait's own sleeps.
        headless_clock_manual(0);
        headless_window_reset();
        headless_input_reset();
        sJoy = headless_joy_plug("pad", PLAT_JOY_GAMEPAD, 2, 8);
        ASSERT_TRUE(input_init([](u32) {}));
        input_set_acquired(0);
        headless_set_pump_hook(
            [](void*) {
                sPumps++;
                if (sPressAt && headless_clock_now() >= sPressAt)
                    headless_joy_button(sJoy, 3, true);
                if (sCloseAt && headless_clock_now() >= sCloseAt)
                    headless_event_close();
            },
            nullptr);
        render->pic_load = [](const char* name) {
            sCalls.push_back(std::string("load ") + name);
            return true;
        };
        render->pic_show = [] {
            sCalls.push_back("show");
            return 0;
        };
        render->render_present = [] {
            sCalls.push_back("present");
            return 0u;
        };
        render->pic_free = [] { sCalls.push_back("free"); };
        render->screen_update_transition = [] { sCalls.push_back("step"); };
        render->screen_start_transition = [](i32 kind) { sCalls.push_back("fade " + std::to_string(kind)); };
        Zvk.DB = {1, 2, 3, 0};
    }
    void TearDown() override
    {
        input_release();
        headless_window_reset();
        headless_input_reset();
        headless_clock_system();
        Zvk = {};
        ModeFixture::TearDown();
    }
    // Milliseconds the enter handler waited.
    static long long waited(long long start) { return (headless_clock_now() - start) / 1000000; }
};

TEST_F(GalleryFixture, WaitsForAButtonOrJustOverTenSeconds)
{
    const std::vector<std::string> calls = {"load 123.COR", "show", "present", "fade 1", "step"};
    struct Case {
        long long press_ms;
        long long waited_ms;
    };
    for (Case c : {Case{0, 10001}, Case{2500, 2500}}) {
        sCalls.clear();
        sPumps = 0;
        headless_joy_button(sJoy, 3, false);
        long long start = headless_clock_now();
        sPressAt = c.press_ms ? start + c.press_ms * 1000000 : 0;
        gModeAfterFade = MODE_NONE;
        mode_gallery_enter();
        EXPECT_EQ(sCalls, calls);
        EXPECT_EQ(gModeAfterFade, MODE_MAP_SELECT);
        // One sleep of a millisecond between polls, each poll pumped.
        EXPECT_EQ(waited(start), c.waited_ms) << c.press_ms;
        EXPECT_EQ(sPumps, c.waited_ms + 1) << c.press_ms;
    }
}

TEST_F(GalleryFixture, AQuitRequestEndsTheWaitAtOnce)
{
    long long start = headless_clock_now();
    sCloseAt = start + 2500 * 1000000LL;
    mode_gallery_enter();
    EXPECT_EQ(waited(start), 2500);
    EXPECT_EQ(gModeAfterFade, MODE_MAP_SELECT);
    EXPECT_TRUE(plat_quit_requested());
    headless_window_reset();
}

TEST_F(GalleryFixture, LeavesOnceTheFadeIsDone)
{
    gGameMode = MODE_GALLERY;
    gModeAfterFade = MODE_MAP_SELECT;
    sRunning = false;
    EXPECT_EQ(mode_gallery_update(), 0);
    sRunning = true;
    EXPECT_EQ(mode_gallery_update(), 0);
    EXPECT_EQ(gGameMode, MODE_GALLERY);
    sDone = true;
    EXPECT_EQ(mode_gallery_update(), 1);
    EXPECT_EQ(gGameMode, MODE_MAP_SELECT);
    EXPECT_EQ(sCalls, std::vector<std::string>{"free"});
}

TEST_F(GalleryFixture, TheSpritePanelDrawsThreeSprites)
{
    static std::vector<std::vector<i32>> sprites;
    sprites.clear();
    flow->hud_sprite_at = [](i32 x, i32 y, i32 frame, i32 level, i32 alpha, i32 size) {
        sprites.push_back({x, y, frame, level, alpha, size});
    };
    mode_sprite_panel_draw();
    const std::vector<std::vector<i32>> expected = {
        {145, 32, 0, 128, 1, 1}, {64, 129, 2, 64, 1, 1}, {360, 129, 4, 64, 1, 1}};
    EXPECT_EQ(sprites, expected);
}
