// Whole runs of the program through its modes on the sample data, driven by
// keys: a new game through the slot screen and the map select into the first
// level, its exit to the outro (the save checked byte by byte) and on to the
// next level, back through the map select and the slot screen (the summary
// of each slot under the cursor) to the title and out by Quit; game over's
// Continue and Quit; a demo that a key ends.
#include "tests/game/flow_fixture.h"

#include "game/save.h"
#include "game/ui_text.h"
#include "tests/fixtures/sample_front.h"
#include "world/strat.h"

#include <cstring>

namespace {

constexpr u32 kZ = KEY_Z;  // the sample levels' exit key
constexpr u32 kA = KEY_A;  // their hurt key

// The title's Quit: down to it, Enter, "Yes", Enter.
void quit_from_title(InputScript& s, u32 after)
{
    s.press(MODE_TITLE, after, KEY_DOWN)
        .press(MODE_TITLE, after + 4, KEY_DOWN)
        .press(MODE_TITLE, after + 8, KEY_RETURN)
        .press(MODE_TITLE, after + 12, KEY_LEFT)
        .press(MODE_TITLE, after + 16, KEY_RETURN);
}

// Title, slot screen (a new game in the slot the cursor starts on), map
// select, the first level.
void into_first_level(InputScript& s)
{
    s.press(MODE_TITLE, 60, KEY_RETURN).press(MODE_SLOT_SELECT, 60, KEY_RETURN).press(MODE_MAP_SELECT, 30, KEY_RETURN);
}

// The slot summaries among the printed lines, each as its lines joined by
// '|', a summary drawn on several frames in a row once.
std::vector<std::string> summaries(const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    std::string current;
    auto close = [&] {
        if (!current.empty() && (out.empty() || out.back() != current))
            out.push_back(current);
        current.clear();
    };
    for (const std::string& line : lines) {
        bool part = line.ends_with("@198") || line.ends_with("@216");
        if (line.starts_with("Game Save ")) {
            close();
            current = line;
        } else if (part && !current.empty()) {
            current += "|" + line;
        } else {
            close();
        }
    }
    close();
    return out;
}

TEST_F(FlowRun, NewGameThroughTwoLevelsAndTheOutrosBackToTheTitleAndQuit)
{
    InputScript s;
    into_first_level(s);
    s.press(MODE_PLAY, 60, kZ);
    s.press(MODE_OUTRO, 60, KEY_RETURN);  // save
    s.press(MODE_PLAY, 60, kZ);
    // Leave the second outro without saving: Escape, "Yes", Enter.
    s.press(MODE_OUTRO, 60, KEY_ESCAPE).press(MODE_OUTRO, 64, KEY_LEFT).press(MODE_OUTRO, 68, KEY_RETURN);
    // The chapter's end returns to the map select, which first moves on to
    // the next level by itself (no key acts until it has); back to the slot
    // screen through "Are You Sure?", and on to the title.
    s.press(MODE_MAP_SELECT, 120, KEY_ESCAPE).press(MODE_MAP_SELECT, 124, KEY_LEFT).press(MODE_MAP_SELECT, 128, KEY_RETURN);
    // The cursor over each slot in turn: left to the first, right to the third.
    s.press(MODE_SLOT_SELECT, 60, KEY_LEFT).press(MODE_SLOT_SELECT, 70, KEY_RIGHT).press(MODE_SLOT_SELECT, 80, KEY_RIGHT);
    s.press(MODE_SLOT_SELECT, 90, KEY_ESCAPE);
    quit_from_title(s, 60);

    EXPECT_EQ(run(s), 0);
    EXPECT_TRUE(s.done()) << "steps taken: " << s.taken();
    EXPECT_LT(sFrames, kFrameLimit);
    EXPECT_EQ(trace(), (std::vector<i32>{MODE_BOOT, MODE_TITLE, MODE_SLOT_SELECT, MODE_MAP_SELECT, MODE_PLAY, MODE_OUTRO,
                                         MODE_PLAY, MODE_OUTRO, MODE_MAP_SELECT, MODE_SLOT_SELECT, MODE_TITLE}));
    EXPECT_EQ(gGameMode, MODE_QUIT);
    EXPECT_EQ(gAppEnd, APP_END_RAN);
    EXPECT_EQ(headless_message_box_count(), 0);
    EXPECT_TRUE(text.printed("Start Game@160"));

    // The slot the cursor starts on holds the game as the first outro saved
    // it: resuming at the next level, the first one completed.
    std::string file = slot_file(1);
    ASSERT_EQ(file.size(), kSaveSlotSize);
    SaveSlot slot;
    std::memcpy(&slot, file.data(), sizeof slot);
    EXPECT_EQ(slot.used, 1);
    EXPECT_EQ(slot.health, 5);
    EXPECT_EQ(std::vector<u8>(slot.resume, slot.resume + 4), (std::vector<u8>{1, 1, 2, 0}));
    EXPECT_EQ(std::vector<u8>(slot.completed, slot.completed + 4), (std::vector<u8>{1, 1, 1, 0}));
    EXPECT_EQ(slot.highest_level, 1);
    EXPECT_EQ(slot.highest_map, 2);
    // Start-up made the other slots' files, empty.
    EXPECT_EQ(slot_file(0), std::string(kSaveSlotSize, '\0'));

    // The slot screen's backdrop asks for the summary of the slot under the
    // cursor: on the first visit every slot is empty; on the second the
    // cursor starts on the saved game and moves over all three.
    const std::string saved = "Game Save 2@180|" + std::string(ui_area_name(1)) +
                              "@198|Chapter 2@198|Gold Coins@216|" + std::to_string(slot.gold_coins) + "@216";
    EXPECT_EQ(summaries(text.lines()), (std::vector<std::string>{"Game Save 2@180|EMPTY@198", saved,
                                                                 "Game Save 1@180|EMPTY@198", saved,
                                                                 "Game Save 3@180|EMPTY@198"}));
}

TEST_F(FlowRun, GameOverContinuesTheLevelOrQuitsToTheTitle)
{
    InputScript s;
    into_first_level(s);
    // Five lives, then the game is over.
    for (u32 i = 0; i < 6; ++i)
        s.press(MODE_PLAY, 60 + 4 * i, kA);
    s.press(MODE_GAME_OVER, 60, KEY_RETURN);  // Continue
    for (u32 i = 0; i < 6; ++i)
        s.press(MODE_PLAY, 60 + 4 * i, kA);
    s.press(MODE_GAME_OVER, 60, KEY_DOWN).press(MODE_GAME_OVER, 64, KEY_RETURN);  // Quit
    quit_from_title(s, 60);

    EXPECT_EQ(run(s), 0);
    EXPECT_TRUE(s.done()) << "steps taken: " << s.taken();
    EXPECT_EQ(trace(), (std::vector<i32>{MODE_BOOT, MODE_TITLE, MODE_SLOT_SELECT, MODE_MAP_SELECT, MODE_PLAY, MODE_GAME_OVER,
                                         MODE_PLAY, MODE_GAME_OVER, MODE_TITLE}));
    EXPECT_TRUE(text.printed("Continue@130"));
    EXPECT_TRUE(text.printed("Quit@150"));
}

TEST_F(FlowRun, AKeyEndsTheAttractDemo)
{
    InputScript s;
    // Idle on the title until the demo starts; a key ends it early.
    s.press(MODE_DEMO, 60, KEY_SPACE);
    quit_from_title(s, 60);

    EXPECT_EQ(run(s), 0);
    EXPECT_TRUE(s.done()) << "steps taken: " << s.taken();
    EXPECT_EQ(trace(), (std::vector<i32>{MODE_BOOT, MODE_TITLE, MODE_DEMO, MODE_TITLE}));
    // Idle for 1800 counts of the frame clock (two a frame) and the fade
    // out, and the demo ended well before its 600 records (one a tick) ran out.
    ASSERT_EQ(sModeFrames.size(), 4u);
    EXPECT_GT(sModeFrames[1], 900u);
    EXPECT_LT(sModeFrames[1], 960u);
    EXPECT_LT(sModeFrames[2], 100u);
    EXPECT_EQ(headless_message_box_count(), 0);
}

// The player's highest point above where it stood when the key went down.
i32 sJumpBase, sJumpHeight;
u32 sPlayFrames;

void observe_jump()
{
    if (gGameMode != MODE_PLAY || !playerstrat)
        return;
    i32 y = playerstrat->pose.pos[1];
    if (++sPlayFrames == 60)
        sJumpBase = y;
    if (sPlayFrames > 60)
        sJumpHeight = std::max(sJumpHeight, y - sJumpBase);
    if (sPlayFrames == 150)
        headless_event_close();
}

// The sample level jumps on the Jump row's binding (X by default) and on
// nothing else: Return is the Look action.
struct JumpCase {
    u32 key;
    bool jumps;
};

struct FlowJump : FlowRun, testing::WithParamInterface<JumpCase> {};

TEST_P(FlowJump, TheSampleLevelJumpsOnTheKeyOfTheJumpRow)
{
    sJumpBase = sJumpHeight = 0;
    sPlayFrames = 0;
    sObserve = observe_jump;
    InputScript s;
    into_first_level(s);
    s.then({MODE_PLAY, 60, {GetParam().key}, {}, 4});
    EXPECT_EQ(run(s), 0);
    EXPECT_EQ(gKeyboardMap.code[7], KEY_X) << "the Jump row binds X";
    EXPECT_TRUE(s.done()) << "steps taken: " << s.taken();
    ASSERT_GE(sPlayFrames, 150u) << "the level played on";
    if (GetParam().jumps)
        EXPECT_GT(sJumpHeight, 4096 / 2);
    else
        EXPECT_EQ(sJumpHeight, 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, FlowJump, testing::Values(JumpCase{KEY_X, true}, JumpCase{KEY_RETURN, false}));

}  // namespace
