// Sound-effect commands by game mode, against the recording stand-in.
#include "tests/world/st_fixture.h"

namespace {

using Calls = std::vector<std::string>;

class StSound : public StratCmdTest {};

constexpr i32 kTitle = 1;

TEST_F(StSound, PlaysDependOnTheGameMode)
{
    struct Case {
        const char* what;
        VmHandler command;
        std::vector<i32> args;
        i32 mode;
        Calls calls;
        std::vector<i32> stack;
    } cases[] = {
        {"214 in play", stPlayEffect, {9}, MODE_PLAY, {"play 9 flags 0"}, {5}},
        {"214 in demo", stPlayEffect, {9}, MODE_DEMO, {"play 9 flags 0"}, {5}},
        {"214 in the title", stPlayEffect, {9}, kTitle, {}, {-1}},
        {"213 plays in any mode", stPlayEffectNoResult, {9}, kTitle, {"play 9 flags 0"}, {}},
        {"230 in play", stPlayEffectVolume, {9, 100 * 4096}, MODE_PLAY, {"play 9 flags 0", "volume 5 100"}, {5}},
        {"230 not in demo", stPlayEffectVolume, {9, 100 * 4096}, MODE_DEMO, {}, {-1}},
        {"229 in demo", stPlayEffectVolumeNoResult, {9, 100 * 4096}, MODE_DEMO,
         {"play 9 flags 0", "volume 5 100"}, {}},
        {"229 not in the title", stPlayEffectVolumeNoResult, {9, 100 * 4096}, kTitle, {}, {}},
        {"170 in demo", stPlayEffectVolumePitch, {9, 100 * 4096, 3 * 4096}, MODE_DEMO,
         {"play 9 flags 0", "volume 5 100", "pitch offset 5 3"}, {5}},
        {"170 in the title", stPlayEffectVolumePitch, {9, 100 * 4096, 3 * 4096}, kTitle, {}, {-1}},
        {"168 in play", stPlayEffectVolumePitchNoResult, {9, 100 * 4096, 3 * 4096}, MODE_PLAY,
         {"play 9 flags 0", "volume 5 100", "pitch offset 5 3"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder_reset();
        // The recorder answers each play with channel 5. So a command with a result pushes 5 when
        // it plays, its volume and pitch calls go to channel 5, and a blocked command pushes -1
        // and records nothing.
        gRecordedChannel = 5;
        gGameMode = c.mode;
        // Volume and pitch arguments are 20.12 fixed point and are logged as whole numbers, so 100
        // * 4096 appears as volume 100 and 3 * 4096 as pitch offset 3.
        EXPECT_EQ(call(c.command, c.args), c.stack);
        EXPECT_EQ(calls(), c.calls);
        // Mode 1 stands in the rows named for the title: there it blocks 214, 230, 170 and 229,
        // while 213 plays in every mode.
        EXPECT_EQ(gGameMode, c.mode) << "no command changes the mode";
    }
}

// What a failed play returns (-1) is applied to, as the sound manager allows.
TEST_F(StSound, AFailedPlayStillTakesItsVolume)
{
    EXPECT_EQ(call(stPlayEffectVolume, {300, 64 * 4096}), (std::vector<i32>{-1}));
    // The id 300 is logged as 44, which is 300 mod 256, and the volume call still goes to the -1
    // the play returned.
    EXPECT_EQ(calls(), (Calls{"play 44 flags 0", "volume -1 64"})) << "ids are one byte";
}

TEST_F(StSound, ChannelCommands)
{
    gRecordedChannel = 3;
    // Find pushes the channel in 20.12, so channel 3 becomes 12288, and a missing effect, channel
    // -1, becomes -4096.
    EXPECT_EQ(result(stFindEffect, {9}), 3 * 4096) << "20.12, unlike the plays";
    gRecordedChannel = -1;
    EXPECT_EQ(result(stFindEffect, {9}), -4096);
    // Channels pass through as raw numbers, while volume, pitch and distance arguments lose their
    // 12 fraction bits: -7 * 4096 is logged as pitch -7.
    call(stStopEffect, {-1});
    call(stSetEffectVolume, {2, 50 * 4096});
    call(stSetEffectPitch, {2, -7 * 4096});
    call(stSetEffectPitchOffset, {2, 12 * 4096});
    call(stSetEffectDistance, {2, 4 * 4096, 40 * 4096});
    EXPECT_EQ(calls(), (Calls{"find 9", "find 9", "stop -1", "volume 2 50", "pitch 2 -7", "pitch offset 2 12",
                              "distance 2 4 40"}));
}

}  // namespace
