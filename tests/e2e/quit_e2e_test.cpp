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
// 10 % of full scale: the title's music, not a fade's tail.
constexpr int kHeardLevel = 3277;

// What SDL's disk writer has written so far, read on from where the last
// look stopped (a half-written sample waits for the next).
std::string sRaw;
size_t sRawSeen;
bool sMusicHeard;

bool music_heard()
{
    std::ifstream in(sRaw, std::ios::binary);
    in.seekg(std::streamoff(sRawSeen));
    i16 v;
    while (!sMusicHeard && in.read(reinterpret_cast<char*>(&v), sizeof v)) {
        sRawSeen += sizeof v;
        sMusicHeard = std::abs(int(v)) > kHeardLevel;
    }
    return sMusicHeard;
}

// The device has been handed the title's music: however busy the machine,
// the close comes while the music plays at its level.
bool title_playing() { return gGameMode == MODE_TITLE && key_script_settled() && music_heard(); }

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
    sRaw = raw;
    sRawSeen = 0;
    sMusicHeard = false;
    run(kCloseAtTitle, kFrameLimit);

    std::ifstream in(raw, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    std::vector<i16> pcm(bytes.size() / 2);
    std::copy_n(bytes.data(), pcm.size() * 2, reinterpret_cast<char*>(pcm.data()));
    ASSERT_GE(pcm.size(), 2u);
    int peak = 0;
    for (i16 v : pcm)
        peak = std::max(peak, std::abs(int(v)));
    EXPECT_GT(peak, kHeardLevel) << "the title's music was heard";
    EXPECT_LE(std::abs(int(pcm[pcm.size() - 2])), kMaxStep) << "left, the last sample";
    EXPECT_LE(std::abs(int(pcm[pcm.size() - 1])), kMaxStep) << "right, the last sample";
}

}  // namespace
