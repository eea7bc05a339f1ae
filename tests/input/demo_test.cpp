/*
 * Checks demo playback and the demo file reader. SetUp picks tribe 1, level 1, map 1, and each
 * test writes its recording as Wads/T1L1M001.DEM under the program folder. demo_load fills
 * gDemoCount with the records read and gDemoLeft with those still to play. During playback, each
 * tick of pad reading and edge update takes the next record's buttons, yaw and stick instead of
 * live input. How many records load depends on the heap's blocks, which SetUp creates and TearDown
 * destroys after demo_reset.
 */
#include "core/mem_pools.h"
#include "input/demo.h"
#include "input/pad.h"
#include "platform/plat_files.h"
#include "tests/fixtures/demo_fixture.h"
#include "tests/input/input_fixture.h"
#include "world/level.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace {

class DemoTest : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        ASSERT_NE(mem_heap_create(), nullptr);
        plat_set_program_dir(dir.file("prog").c_str());
        // Points the mounts file at a path the test never writes.
        plat_set_mounts_file(dir.file("no-mounts").c_str());
        gLevel = {};
        gLevel.tribe = 1;
        gLevel.level = 1;
        gLevel.map = 1;
        start();
    }
    void TearDown() override
    {
        demo_reset();
        gLevel = {};
        plat_set_program_dir(nullptr);
        plat_set_mounts_file(nullptr);
        mem_heap_destroy();
        InputTest::TearDown();
    }
    void write_demo(const std::string& bytes) { dir.write("prog/Wads/T1L1M001.DEM", bytes); }
    void tick()
    {
        // One frame of input: the devices are read, then the button edges are updated.
        pad_read_devices(0);
        input_update_edges();
    }
};

TEST_F(DemoTest, PlaysTheRecordsThenNothing)
{
    write_demo(demo_file({
        {0x0000, 100, 0, 0},
        {0x4000, 200, 0, 0},
        {0x0000, 300, -128, 127},
        {0x0001, 400, 0, 0},
    }));
    // Loads the recording for playback; with false, as in the last test, no records play.
    demo_load(true);
    ASSERT_EQ(gDemoCount, 4u);
    EXPECT_EQ(gDemoLeft, 4);

    const struct {
        u32 buttons;
        u16 yaw;
        i32 x, y;
    } want[] = {
        {0x0000, 100, 0, 0},
        {0x4001, 200, 0, 0},  // something recorded marks the select bit
        {0x0001, 300, -8192, 8128},
        {0x0001, 400, 0, 0},  // a recorded select does not carry into 0x0002
    };
    // Stick values come back scaled by 64 and bitwise complemented, so the test complements them:
    // -128 gives -8192 and 127 gives 8128.
    for (const auto& w : want) {
        tick();
        EXPECT_EQ(gPadButtons, w.buttons);
        EXPECT_EQ(gPadCameraYaw, w.yaw);
        EXPECT_EQ(~gPadStickX, w.x);
        EXPECT_EQ(~gPadStickY, w.y);
    }
    EXPECT_EQ(gDemoLeft, 0);
    for (int f = 0; f < 3; f++) {
        tick();
        EXPECT_EQ(gPadButtons, 0u) << "after the last record";
    }
    EXPECT_EQ(gDemoLeft, 0);
}

TEST_F(DemoTest, StickRecordsGiveMagnitudeAndDirection)
{
    write_demo(demo_file({{0, 0, 127, 0}, {0, 0, 90, 90}, {0, 0, 0, -128}}));
    demo_load(true);
    const struct {
        i32 magnitude;
        u16 direction;
    } want[] = {{127, 1023}, {127, 511}, {128, 2047}};
    for (const auto& w : want) {
        tick();
        EXPECT_EQ(gPadStickMagnitude, w.magnitude);
        EXPECT_EQ(gPadStickDirection, w.direction);
    }
}

TEST_F(DemoTest, BadFilesGiveWhatTheyHoldOrNothing)
{
    // The largest count the reader takes is 32,767 records (65,535 words);
    // the largest heap block holds 65,530 words, 32,765 records.
    const std::vector<DemoStep> most(32767, DemoStep{0x4000, 0, 0, 0});
    const struct {
        const char* name;
        std::string bytes;
        u32 count;
        // Leaves that many words allocated before loading, so the recording must fit in what is
        // left.
        u32 heap_taken = 0;  // words taken from the heap first
    } cases[] = {
        {"count the reader takes, beyond any heap block", demo_file(most), 32765},
        {"count beyond what the heap has left", demo_file(most), (65530 - 40003) / 2, 40000},  // two words a record
        {"count times 8 wraps to 8 in 32 bits", demo_file({{0x4000, 0, 0, 0}}, 0x20000001), 0},
        {"count beyond the heap", demo_file({{0x4000, 0, 0, 0}}, 0xFFFFFFFF), 0},
        {"short file", demo_file({{0x4000, 0, 0, 0}, {0x2000, 0, 0, 0}}, 5), 2},
        {"short by half a record", demo_file({{0x4000, 0, 0, 0}, {0x2000, 0, 0, 0}}).substr(0, 16), 1},
        {"count only", demo_file({}, 3), 0},
        {"truncated count", std::string("\x01\x00", 2), 0},
        {"empty", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a reset heap, so earlier cases' allocations do not shrink its
        // blocks.
        mem_heap_reset();
        if (c.heap_taken) {
            ASSERT_NE(mem_heap_alloc_words(c.heap_taken), nullptr);
        }
        write_demo(c.bytes);
        demo_load(true);
        EXPECT_EQ(gDemoCount, c.count);
        EXPECT_EQ(gDemoLeft, static_cast<i32>(c.count));
        // Plays all loaded records and two more frames; after the last record the buttons read 0.
        for (u32 f = 0; f < c.count + 2; f++)
            tick();
        EXPECT_EQ(gPadButtons, 0u);
    }
}

TEST_F(DemoTest, NoRecordingOrNotPlaying)
{
    demo_load(true);
    EXPECT_EQ(gDemoCount, 0u) << "no file";
    EXPECT_EQ(gDemoLeft, 0);
    tick();
    EXPECT_EQ(gPadButtons, 0u);

    gPadPrevious = 0x4000;
    gMenuPrevious = 0x1000;
    demo_load(false);
    EXPECT_EQ(gDemoLeft, 99);
    // Loading without playback zeroes the previous pad and menu states, so the first live frame
    // sees no edges from earlier state.
    EXPECT_EQ(gPadPrevious, 0u) << "no false edges on entry";
    EXPECT_EQ(gMenuPrevious, 0u);
    headless_key(KEY_X, true);
    frame();
    tick();
    // A held X key reads as 0x4000 once live input is back.
    EXPECT_EQ(gPadButtons, 0x4000u) << "live input again";
}

}  // namespace
