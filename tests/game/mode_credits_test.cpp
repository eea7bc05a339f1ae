// The credits lead to the map select, or back to the title (clearing the
// hidden feature) when the hidden sequence started them.
#include "tests/game/mode_fixture.h"

#include "game/mode_handlers.h"

// Starting a transition also marks it running, so the next update sees the fade in progress.
struct CreditsFixture : ModeFixture {
    static inline bool sEnded;
    static inline std::vector<std::string> sMovies;
    ServiceScope<GameFlowServices> flow{gGameFlow};

    void SetUp() override
    {
        ModeFixture::SetUp();
        sEnded = false;
        sMovies.clear();
        flow->credits_roll_ended = [] { return sEnded; };
        flow->movie_play = [](const char* name) { sMovies.push_back(name); };
        render->screen_start_transition = [](i32 kind) {
            sTransitions.push_back(kind);
            sRunning = true;
        };
    }
    void TearDown() override
    {
        // gHiddenFeatures is global, so it is cleared after each test.
        gHiddenFeatures = 0;
        ModeFixture::TearDown();
    }
};

TEST_F(CreditsFixture, TheRollEndsInTheMovieThenTheNextMode)
{
    struct Case {
        u32 features;
        i32 mode;
        u32 features_after;
    };
    // With no features, the credits go on to the map select. With 0x5 they go to the title, and
    // 0x4 is cleared while 0x1 is kept.
    for (Case c : {Case{0, MODE_MAP_SELECT, 0}, Case{0x4 | 0x1, MODE_TITLE, 0x1}}) {
        gGameMode = MODE_CREDITS;
        gHiddenFeatures = c.features;
        sRunning = sDone = sEnded = false;
        // The roll has not ended, so no fade starts.
        EXPECT_EQ(mode_credits_update(), 0);
        EXPECT_FALSE(sRunning);
        sEnded = true;
        // The roll has ended, so the movie plays and the fade starts. The update keeps returning 0
        // until the fade reports that it is done.
        EXPECT_EQ(mode_credits_update(), 0);
        EXPECT_TRUE(sRunning);
        EXPECT_EQ(mode_credits_update(), 0);
        sDone = true;
        EXPECT_EQ(mode_credits_update(), 1);
        EXPECT_EQ(gGameMode, c.mode);
        EXPECT_EQ(gHiddenFeatures, c.features_after);
    }
    // The credits movie is played once in each case.
    EXPECT_EQ(sMovies, (std::vector<std::string>{"CREDITS.dat", "CREDITS.dat"}));
}
