// The main loop's frame with the mode handlers and the renderer's frame
// calls recorded: a frame whose handler changes the mode itself is not
// presented; one that asks for the next mode through the frame-loop flag is
// cleared to black and presented.
#include "app/app.h"
#include "display/disp_enum.h"
#include "display/disp_open.h"
#include "game/game_services.h"
#include "render/render_services.h"
#include "tests/app/app_fixture.h"
#include "tests/fixtures/service_scope.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

enum class Switch { None, Itself, ThroughFlag };

Switch gSwitch;
int gSwitchAtFrame;
int gFrames;
std::vector<std::string> gCalls;  // the renderer's frame calls, in order

// The mode's frame: at the chosen frame the mode becomes quit, returned
// itself or left to the frame loop's flag.
i32 switch_frame()
{
    if (++gFrames != gSwitchAtFrame)
        return 0;
    gGameMode = MODE_QUIT;
    if (gSwitch == Switch::ThroughFlag) {
        gLeaveFrameLoop = 1;
        return 0;
    }
    return 1;
}

class AppLoop : public AppFixture {
protected:
    ServiceScope<GameFlowServices> game{gGameFlow};
    ServiceScope<RenderServices> render{gRender};

    void SetUp() override
    {
        AppFixture::SetUp();
        game->mode_enter = [] {
            gLeaveFrameLoop = 0;
            return true;
        };
        game->mode_frame = switch_frame;
        render->render_clear = [] { gCalls.push_back("clear"); };
        render->render_clear_black = [] { gCalls.push_back("black"); };
        render->render_frame = [] {
            gCalls.push_back("frame");
            return true;
        };
        render->render_present = [] {
            gCalls.push_back("present " + std::to_string(gFrames));
            return u32{0};
        };
        gGameMode = 1;
        start();
        ASSERT_TRUE(disp_enumerate());
        ASSERT_TRUE(disp_open_startup());
        mem_frame_create();
    }
    void TearDown() override
    {
        app_shutdown();
        disp_free_drivers();
        AppFixture::TearDown();
    }
};

TEST_F(AppLoop, AModeSwitchEndsTheFrameLoopWithOrWithoutAPresent)
{
    struct Case {
        Switch how;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {Switch::Itself,
         {"clear", "frame", "present 1", "clear", "frame", "present 2"}},
        {Switch::ThroughFlag,
         {"clear", "frame", "present 1", "clear", "frame", "present 2", "black", "present 3"}},
    };
    for (const Case& c : cases) {
        gSwitch = c.how;
        gSwitchAtFrame = 3;
        gFrames = 0;
        gCalls.clear();
        gGameMode = 1;
        app_main_loop();
        EXPECT_EQ(gGameMode, MODE_QUIT);
        EXPECT_EQ(gFrames, 3);
        EXPECT_EQ(gCalls, c.calls) << (c.how == Switch::Itself ? "switched itself" : "through the flag");
    }
}

// A frame's calls in order, the cursor's among them: the cursor is read and
// set back where it stands after the mode's handlers and the play mode's
// overlays, before the frame is drawn; a frame that ends the frame loop
// leaves it alone.
std::vector<std::string> gOrder;
int gCursorSeen;

void note(const std::string& call)
{
    for (; gCursorSeen < headless_cursor_call_count(); gCursorSeen++) {
        HeadlessCursorCall c = headless_cursor_call(gCursorSeen);
        gOrder.push_back(std::string("cursor ") + c.kind + " " + std::to_string(c.x) + "," + std::to_string(c.y));
    }
    gOrder.push_back(call);
}

TEST_F(AppLoop, TheCursorIsSetWhereItStandsBetweenTheHandlersAndTheDraw)
{
    render->otable_clear = [] { note("otable clear"); };
    render->screen_draw_overlays = [] { note("overlays"); };
    render->render_clear_black = [] { note("black"); };
    render->render_present = [] {
        note("present");
        return u32{0};
    };
    game->mode_frame = []() -> i32 {
        note("mode frame");
        return switch_frame();
    };
    const std::vector<std::string> played = {"otable clear", "mode frame", "overlays", "cursor g 10,20",
                                             "cursor s 10,20", "black", "present"};
    struct Case {
        Switch how;
        std::vector<std::string> last;  // the second frame's calls
    };
    const Case cases[] = {
        {Switch::Itself, {"otable clear", "mode frame"}},
        {Switch::ThroughFlag, {"otable clear", "mode frame", "black", "present", "otable clear"}},
    };
    for (const Case& c : cases) {
        gSwitch = c.how;
        gSwitchAtFrame = 2;
        gFrames = 0;
        gOrder.clear();
        gCursorSeen = headless_cursor_call_count();
        headless_cursor_place(10, 20);
        gGameMode = MODE_PLAY;
        gPlayExitCode = 0;
        app_main_loop();
        std::vector<std::string> expected = played;
        expected.insert(expected.end(), c.last.begin(), c.last.end());
        EXPECT_EQ(gOrder, expected) << (c.how == Switch::Itself ? "switched itself" : "through the flag");
    }
}

}  // namespace

// The program's exit code is the quit message's code; a key message seen
// before the game quit from its own menu leaves it at 0.
TEST_F(AppLoop, TheExitCodeIsTheQuitMessagesOwn)
{
    struct Case {
        const char* name;
        std::function<void()> before;
        i64 code;
    };
    const Case cases[] = {
        {"key, then the menu's Quit", [] { headless_event_key(KEY_Z, true, true); }, 0},
        {"quit message", [] { plat_msg_post_quit(3); }, 3},
    };
    for (const Case& c : cases) {
        gSwitch = Switch::Itself;
        gSwitchAtFrame = 3;
        gFrames = 0;
        gGameMode = 1;
        c.before();
        EXPECT_EQ(app_main_loop(), c.code) << c.name;
        EXPECT_EQ(gGameMode, MODE_QUIT) << c.name;
    }
}
