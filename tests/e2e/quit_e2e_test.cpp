// The real program closed at the title while its music plays, its sound
// written by SDL's disk writer: what the device was handed ends in silence,
// not at the music's level.
#include "game/mode.h"
#include "tests/e2e/key_script.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr u32 kFrameLimit = 900;
// 1 % of full scale.
constexpr int kMaxStep = 327;

// Some frames into the title, so that its music has been heard a while.
bool title_playing() { return gGameMode == MODE_TITLE && key_script_mode_frames() > 30 && key_script_settled(); }

const KeyStep kCloseAtTitle[] = {
    {title_playing, SDL_SCANCODE_UNKNOWN},
};

struct QuitEndToEnd : KeyScriptRun {
    void TearDown() override
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_DISKAUDIOFILE");
        KeyScriptRun::TearDown();
    }
};

TEST_F(QuitEndToEnd, TheWindowsCloseAtTheTitleFadesTheSoundOut)
{
    // The writer starts the file again at each open: it ends up holding the
    // title's sound alone.
    std::string raw = dir.file("sound.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    run(kCloseAtTitle, kFrameLimit);

    std::ifstream in(raw, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    std::vector<i16> pcm(bytes.size() / 2);
    std::copy_n(bytes.data(), pcm.size() * 2, reinterpret_cast<char*>(pcm.data()));
    ASSERT_GE(pcm.size(), 2u);
    int peak = 0;
    for (i16 v : pcm)
        peak = std::max(peak, std::abs(int(v)));
    EXPECT_GT(peak, 3277) << "the title's music was heard";
    EXPECT_LE(std::abs(int(pcm[pcm.size() - 2])), kMaxStep) << "left, the last sample";
    EXPECT_LE(std::abs(int(pcm[pcm.size() - 1])), kMaxStep) << "right, the last sample";
}

}  // namespace
