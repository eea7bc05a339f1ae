// The display-mode menu against the headless display tree: stepping the
// records, trying a mode, and its confirmation accepted, rejected or timed
// out; only an accepted mode reaches the settings store.
#include "tests/game/menu_fixture.h"

#include "core/reg_store.h"
#include "display/disp_open.h"
#include "platform/headless/headless_clock.h"
#include "tests/display/disp_tree.h"

namespace {

// Clock units in one millisecond: 1000 * kMs is the second that takes the accept countdown label
// from 15 to 14.
constexpr long long kMs = 1000000;

struct DisplayMenu : MenuFixture {
    void SetUp() override
    {
        MenuFixture::SetUp();
        headless_display_reset();
        headless_clock_manual(0);
        // Every render hook used when a mode opens is stubbed to succeed, so only the display
        // tree's faults can make an open fail.
        render->texbank_parse = [] { return true; };
        render->texbank_free = [] {};
        render->rimg_upload = [] { return true; };
        render->render_configure = [] { return 0u; };
        render->render_reset_states = [] {};
        render->sprite_reset_clip = [] {};
        std::vector<PlatSurfaceDesc> modes = {headless_mode(640, 480, 16), headless_mode(800, 600, 16),
                                              headless_mode(640, 480, 32), headless_mode(800, 600, 32)};
        // Two drivers share the four modes: driver 0 has devices 1 and 2, driver 1 has only device
        // 3, and each device offers 16 and 32 bit.
        headless_display_set_drivers(
            {test_driver(true, 0, {test_device(1, DB_16 | DB_32), test_device(2, DB_16 | DB_32)}, modes),
             test_driver(false, 1, {test_device(3, DB_16 | DB_32)}, modes)});
        ASSERT_TRUE(disp_enumerate());
        // These values select device 1, 16 bit, 640x480 from the enumerated tree; the assertion
        // below checks that this mode is the one opened.
        reg_set_string("D3DDevice", reg_guid_text(&kDevice1));
        reg_set_dword("ScreenBPP", 16);
        reg_set_dword("ScreenW", 640);
        reg_set_dword("ScreenH", 480);
        ASSERT_TRUE(disp_open_from_registry());
        ASSERT_EQ(opened(), "test driver 0/device 1/16 bit/640x480");
    }
    void TearDown() override
    {
        // Frees the drivers while the headless display is still set up, then puts back the system
        // clock for later tests.
        disp_free_drivers();
        headless_clock_system();
        headless_display_reset();
        MenuFixture::TearDown();
    }

    static inline const Guid kDevice1 = test_guid(1);

    // Returns "closed" when no display is open; otherwise the driver, device, depth and resolution
    // names joined by slashes.
    static std::string opened()
    {
        const DisplayChoice& c = gDisplayChoice;
        if (!gDisplayOpen)
            return "closed";
        return std::string(c.driver->name) + "/" + c.device->name + "/" + c.format->name + "/" + c.resolution->name;
    }
    // Reads ScreenW as a float and truncates it; 0 when the value is absent.
    static u32 stored_width() { return static_cast<u32>(reg_get_float("ScreenW", 0.0f)); }
    // Main row 2 leads to Graphics Options, and graphics row 2 leads to the display-mode menu.
    void open_display_mode()
    {
        frame();
        gMenuMain.selected = 2;
        tap(kKeyReturn);
        gMenuGraphics.selected = 2;
        tap(kKeyReturn);
        ASSERT_EQ(gMenuCurrent, &gMenuDisplayMode);
    }
    // Resolution one step right, then "Try Mode".
    void try_800()
    {
        open_display_mode();
        // Row 5 is the resolution row; one step right from 640x480 gives 800x600, and the row
        // below it is Try Mode.
        gMenuDisplayMode.selected = 5;
        tap(kKeyRight);
        tap(kKeyDown);
        ASSERT_EQ(cursor(), "Try Mode");
        tap(kKeyReturn);
    }
    // Labels of rows 2 to 5: driver, device, depth and resolution.
    static std::vector<std::string> rows()
    {
        return {gMenuDisplayMode.items[2].label, gMenuDisplayMode.items[3].label, gMenuDisplayMode.items[4].label,
                gMenuDisplayMode.items[5].label};
    }
};

TEST_F(DisplayMenu, RowsStepThroughTheTreeKeepingWhatTheNewListOffers)
{
    open_display_mode();
    // Counts the display calls made so far, to show later that stepping the rows added none.
    size_t calls = headless_display_calls().size();
    using Rows = std::vector<std::string>;
    EXPECT_EQ(rows(), (Rows{"test driver 0", "device 1", "16 bit", "640x480"}));
    gMenuDisplayMode.selected = 5;
    // Right on the resolution row gives 800x600; Up moves to the depth row, where Left changes the
    // depth to 32 bit.
    tap(kKeyRight);
    tap(kKeyUp);
    tap(kKeyLeft);
    EXPECT_EQ(rows(), (Rows{"test driver 0", "device 1", "32 bit", "800x600"})) << "the size kept in the new depth";
    // The driver row; the event is cleared so only the driver step's event is seen.
    gMenuDisplayMode.selected = 2;
    gMenuEvent = 0;
    tap(kKeyRight);
    EXPECT_EQ(event(), 15);
    EXPECT_EQ(rows(), (Rows{"test driver 1", "device 3", "32 bit", "800x600"})) << "no device 1 there: its last";
    gMenuEvent = 0;
    sEffects.clear();
    tap(kKeyDown);
    // Clears the sound of the move to the device row, so only the step's sound would show.
    sEffects.clear();
    tap(kKeyRight);
    EXPECT_EQ(rows()[1], "device 3");
    EXPECT_EQ(event(), 0) << "a list of one stays put silently";
    EXPECT_TRUE(sEffects.empty());
    EXPECT_EQ(headless_display_calls().size(), calls) << "stepping opens nothing";
}

TEST_F(DisplayMenu, TryModeWithoutAChangeDoesNothing)
{
    open_display_mode();
    size_t calls = headless_display_calls().size();
    // Row 6 is Try Mode; the rows still match the open mode, so nothing is opened and the menu
    // stays.
    gMenuDisplayMode.selected = 6;
    tap(kKeyReturn);
    EXPECT_EQ(gMenuCurrent, &gMenuDisplayMode);
    EXPECT_EQ(headless_display_calls().size(), calls);
}

TEST_F(DisplayMenu, ATriedModeIsKeptOnlyWhenAccepted)
{
    struct Case {
        const char* name;
        i32 ups;          // from "Reject display mode"
        bool choose;      // Return, else the time runs out
        const char* open; // afterwards
        u32 stored;
    };
    const Case cases[] = {
        {"accepted", 1, true, "test driver 0/device 1/16 bit/800x600", 800},
        {"rejected", 0, true, "test driver 0/device 1/16 bit/640x480", 640},
        {"timed out", 0, false, "test driver 0/device 1/16 bit/640x480", 640},
        {"timed out on accept", 1, false, "test driver 0/device 1/16 bit/800x600", 800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case reopens 640x480 from the store and clears gMenuCurrent, so try_800 starts
        // again from the main menu.
        reg_set_dword("ScreenW", 640);
        reg_set_dword("ScreenH", 480);
        ASSERT_TRUE(disp_open_from_registry());
        gMenuCurrent = nullptr;
        try_800();
        ASSERT_EQ(gMenuCurrent, &gMenuAcceptMode);
        EXPECT_EQ(opened(), "test driver 0/device 1/16 bit/800x600");
        EXPECT_EQ(cursor(), "Reject display mode");
        EXPECT_EQ(gMenuAcceptMode.items[0].label, std::string("15"));
        EXPECT_EQ(stored_width(), 640u) << "nothing stored while the mode is on trial";
        // With 0 ups the cursor stays on Reject; one Up moves it to the row above.
        taps(kKeyUp, c.ups);
        headless_clock_advance(1000 * kMs);
        frame();
        EXPECT_EQ(gMenuAcceptMode.items[0].label, std::string("14"));
        if (c.choose) {
            tap(kKeyReturn);
        } else {
            // 1000 ms plus 14000 ms makes 15000 ms, which is not yet enough; one more millisecond
            // ends the trial with the row under the cursor deciding, as the "timed out on accept"
            // case shows.
            headless_clock_advance(14000 * kMs);
            frame();
            EXPECT_EQ(gMenuCurrent, &gMenuAcceptMode) << "15 s are not past yet";
            headless_clock_advance(1 * kMs);
            frame();
        }
        EXPECT_EQ(gMenuCurrent, &gMenuDisplayMode);
        EXPECT_EQ(opened(), c.open);
        EXPECT_EQ(stored_width(), c.stored);
        // The resolution row follows whichever mode was kept.
        EXPECT_EQ(rows()[3], c.stored == 800 ? "800x600" : "640x480");
    }
}

TEST_F(DisplayMenu, AModeThatWillNotOpenFallsBackToTheStoredOneAndThenShutsDown)
{
    // Only 800x600 at 16 bit is refused, so the trial falls back to the stored 640x480.
    headless_display_faults().refused_modes = {{800, 600, 16}};
    try_800();
    EXPECT_EQ(gMenuCurrent, &gMenuDisplayMode);
    EXPECT_EQ(opened().substr(0, 5), "test ");
    EXPECT_EQ(gScreenMetrics.width, 640u) << "the stored mode runs";
    EXPECT_EQ(rows()[3], "800x600") << "the menu keeps showing the choice that failed";
    EXPECT_EQ(sShutdowns, 0);

    // All four modes are refused; the cursor is still on Try Mode, so holding Return for one frame
    // tries again, and neither the choice nor the stored mode can open.
    headless_display_faults().refused_modes = {{800, 600, 16}, {640, 480, 16}, {800, 600, 32}, {640, 480, 32}};
    headless_key(kKeyReturn, true);
    EXPECT_EQ(frame(), MENU_LEFT_MENUS);
    EXPECT_EQ(sShutdowns, 1) << "nothing opens: the program ends in order";
    EXPECT_TRUE(sLines.empty()) << "and nothing is drawn afterwards";
}

}  // namespace
