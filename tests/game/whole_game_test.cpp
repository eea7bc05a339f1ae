// The whole sample game from boot to the closing slideshow by keys, through
// every mode a player can reach: the attract demo, the hidden credits, the
// options, a new game through two levels and their outros with a game over
// between, the gallery and a second level from the map select, and out by
// Quit. Checked: the mode trace, the save file, the settings store, four
// screenshots (F6) by probes, and that a second run gives the same bytes.
#include "tests/game/flow_fixture.h"

#include "game/save.h"
#include "tests/fixtures/picture_builder.h"
#include "tests/fixtures/sample_screens.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

constexpr u32 kZ = KEY_Z;  // the sample levels' exit key
constexpr u32 kA = KEY_A;  // their hurt key

// A screenshot: F6 once the `nth` entry of `mode` (from 0) has run `after` frames.
struct Shot {
    i32 mode;
    u32 nth;
    u32 after;
};
const Shot kShots[] = {
    {MODE_TITLE, 0, 60},
    {MODE_MAP_SELECT, 0, 90},
    {MODE_PLAY, 0, 120},
    {MODE_OUTRO, 0, 40},
};
constexpr u32 kShotCount = sizeof kShots / sizeof kShots[0];

InputScript whole_game()
{
    InputScript s;
    // The hidden feature that marks every map left as complete (both flags),
    // so the gallery opens: Select, Up, Select, Down, Select, Left, Select,
    // Right (Backslash is Select in the menus).
    s.presses(MODE_TITLE, 60,
              {KEY_BACKSLASH, KEY_UP, KEY_BACKSLASH, KEY_DOWN, KEY_BACKSLASH, KEY_LEFT, KEY_BACKSLASH, KEY_RIGHT});
    // Idle until the attract demo; a key ends it.
    s.press(MODE_DEMO, 60, KEY_SPACE);
    // The hidden credits: Up, Right, Down, Left twice; the roll returns to the title.
    s.presses(MODE_TITLE, 60, {KEY_UP, KEY_RIGHT, KEY_DOWN, KEY_LEFT, KEY_UP, KEY_RIGHT, KEY_DOWN, KEY_LEFT});
    // Options, and back.
    s.presses(MODE_TITLE, 60, {KEY_UP, KEY_UP, KEY_DOWN, KEY_RETURN}, true);
    s.press(MODE_OPTIONS, 60, KEY_ESCAPE);
    // A new game in the slot the cursor starts on, the first level.
    s.presses(MODE_TITLE, 60, {KEY_UP, KEY_UP, KEY_RETURN});
    s.press(MODE_SLOT_SELECT, 60, KEY_RETURN);
    s.press(MODE_MAP_SELECT, 100, KEY_RETURN);
    s.press(MODE_PLAY, 130, kZ);
    s.press(MODE_OUTRO, 60, KEY_RETURN);  // save, on to the second level
    // Five lives, then the game is over; Continue plays the level again.
    s.presses(MODE_PLAY, 60, {kA, kA, kA, kA, kA, kA});
    s.press(MODE_GAME_OVER, 60, KEY_RETURN);
    s.press(MODE_PLAY, 60, kZ);
    // Leave the chapter's outro without saving: Escape, "Yes", Enter.
    s.presses(MODE_OUTRO, 60, {KEY_ESCAPE, KEY_LEFT, KEY_RETURN});
    // The map select moves on to the second level by itself; back to the
    // first level's second map (its last map, then two to the left) and its
    // gallery picture, which goes after ten seconds.
    s.press(MODE_MAP_SELECT, 120, KEY_LEFT).press(MODE_MAP_SELECT, 170, KEY_LEFT).press(MODE_MAP_SELECT, 180, KEY_LEFT);
    s.press(MODE_MAP_SELECT, 190, KEY_SPACE);
    // On to the second level and play it; F4 returns to the map select.
    s.press_anew(MODE_MAP_SELECT, 60, KEY_RIGHT).press(MODE_MAP_SELECT, 70, KEY_RIGHT).press(MODE_MAP_SELECT, 80, KEY_RIGHT);
    s.press(MODE_MAP_SELECT, 130, KEY_RETURN);
    s.press(MODE_PLAY, 60, KEY_F4);
    // Back through "Are You Sure?" and the slot screen to the title, and Quit.
    s.presses(MODE_MAP_SELECT, 60, {KEY_ESCAPE, KEY_LEFT, KEY_RETURN});
    s.press(MODE_SLOT_SELECT, 60, KEY_ESCAPE);
    s.presses(MODE_TITLE, 60, {KEY_DOWN, KEY_DOWN, KEY_RETURN, KEY_LEFT, KEY_RETURN});
    return s;
}

// An uncompressed 24-bit TGA: its size and pixels.
struct Tga {
    u32 width = 0, height = 0;
    bool top_down = false;
    std::string bytes;

    explicit Tga(std::string file) : bytes(std::move(file))
    {
        if (bytes.size() < 18 || bytes[2] != 2 || bytes[16] != 24)
            return;
        auto u16at = [&](size_t i) { return static_cast<u8>(bytes[i]) | static_cast<u8>(bytes[i + 1]) << 8; };
        u32 w = static_cast<u32>(u16at(12)), h = static_cast<u32>(u16at(14));
        if (bytes.size() < 18 + static_cast<size_t>(w) * h * 3)
            return;
        width = w, height = h;
        top_down = (bytes[17] & 0x20) != 0;
    }
    // 0xRRGGBB of (x, y) counted from the top left.
    u32 at(u32 x, u32 y) const
    {
        u32 row = top_down ? y : height - 1 - y;
        size_t i = 18 + (static_cast<size_t>(row) * width + x) * 3;
        return static_cast<u8>(bytes[i + 2]) << 16 | static_cast<u8>(bytes[i + 1]) << 8 | static_cast<u8>(bytes[i]);
    }
    // Pixels of the rectangle [x0, x1) x [y0, y1), in fractions of the
    // picture, that `take` takes.
    template <class Take>
    u32 count_if(float x0, float y0, float x1, float y1, Take take) const
    {
        u32 n = 0;
        for (u32 y = static_cast<u32>(y0 * height); y < static_cast<u32>(y1 * height); ++y)
            for (u32 x = static_cast<u32>(x0 * width); x < static_cast<u32>(x1 * width); ++x)
                n += take(at(x, y));
        return n;
    }
    // ...within `tolerance` of `rgb` in each channel.
    u32 count(float x0, float y0, float x1, float y1, u32 rgb, u32 tolerance = 24) const
    {
        return count_if(x0, y0, x1, y1, [&](u32 p) {
            bool near = true;
            for (u32 shift : {16u, 8u, 0u}) {
                i32 d = static_cast<i32>(p >> shift & 0xFF) - static_cast<i32>(rgb >> shift & 0xFF);
                near = near && static_cast<u32>(d < 0 ? -d : d) <= tolerance;
            }
            return near;
        });
    }
    // ...light grey to white: text.
    u32 bright(float x0, float y0, float x1, float y1) const
    {
        return count_if(x0, y0, x1, y1, [](u32 p) { return (p >> 16 & 0xFF) >= 0xA0 && (p >> 8 & 0xFF) >= 0xA0 && (p & 0xFF) >= 0xA0; });
    }
};

u32 rgb(const u8 (&c)[3])
{
    return static_cast<u32>(c[0]) << 16 | static_cast<u32>(c[1]) << 8 | c[2];
}

struct WholeGame : FlowRun {
    ServiceScope<RenderServices> render{gRender};
    static inline RenderServices sRender;
    // The pictures asked for, each with " failed" when it did not load.
    static inline std::vector<std::string> sPictures;
    static inline std::vector<i32> sSlides;
    static inline u32 sEntries[MODE_QUIT + 1];
    static inline bool sShotTaken[kShotCount];
    static inline u32 sLastCount;
    static inline GameFlowServices sFlow;

    void SetUp() override
    {
        FlowRun::SetUp();
        sFlow = gGameFlow;
        sRender = gRender;
        render->pic_load = [](const char* file) {
            bool ok = sRender.pic_load(file);
            sPictures.push_back(std::string(file ? file : "") + (ok ? "" : " failed"));
            return ok;
        };
        flow->slides_play = [](i32 opening) {
            sSlides.push_back(opening);
            sFlow.slides_play(opening);
        };
        // F6 goes to the window as a key message; the main loop takes the
        // screenshot when it pumps the window before the next frame.
        flow->mode_frame = [] {
            if (gModeTrace.count != sLastCount) {
                sLastCount = gModeTrace.count;
                if (gGameMode >= 0 && gGameMode <= MODE_QUIT)
                    sEntries[gGameMode]++;
            }
            i32 r = sFlow.mode_frame();
            for (u32 i = 0; i < kShotCount; ++i) {
                const Shot& shot = kShots[i];
                if (!sShotTaken[i] && gGameMode == shot.mode && sEntries[shot.mode] == shot.nth + 1 &&
                    sModeFrames.back() == shot.after) {
                    sShotTaken[i] = true;
                    headless_event_key(KEY_F6, true, false);
                    headless_event_key(KEY_F6, false, false);
                }
            }
            return r;
        };
        ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
    }
    void TearDown() override
    {
        EXPECT_EQ(chdir(cwd_), 0);
        FlowRun::TearDown();
    }

    // What one run leaves: its screenshots and save slots.
    struct Result {
        i32 code;
        std::vector<std::string> shots;
        std::vector<std::string> slots;
    };
    // Plays the whole game in a folder of its own under the test's: the
    // screenshots and save slots go there.
    Result play(const std::string& folder)
    {
        std::string home = dir.path + "/" + folder;
        std::filesystem::create_directories(home);
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        EXPECT_EQ(chdir(home.c_str()), 0);
        sSlides.clear();
        sPictures.clear();
        std::fill(std::begin(sEntries), std::end(sEntries), 0u);
        std::fill(std::begin(sShotTaken), std::end(sShotTaken), false);
        sLastCount = ~0u;
        sFrames = 0;
        sModeFrames.clear();
        // What a fresh program starts with, whatever ran before in this process.
        gCaptureCount = 0;
        gHiddenFeatures = 0;
        InputScript s = whole_game();
        i32 code = run(s);
        EXPECT_TRUE(s.done()) << "steps taken: " << s.taken();
        Result r = collect(home);
        r.code = code;
        return r;
    }

    // The screenshots and save slots a run left in `home`.
    static Result collect(const std::string& home)
    {
        Result r{};
        for (u32 i = 0; i < kShotCount; ++i)
            r.shots.push_back(read(home + "/capture" + std::to_string(i) + ".tga"));
        for (int slot = 0; slot < 3; ++slot)
            r.slots.push_back(read(home + "/ostrevane/wend" + std::to_string(slot) + ".qsv"));
        return r;
    }

    static std::string read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    char cwd_[4096];
};

TEST_F(WholeGame, BootToTheClosingSlideshowThroughEveryReachableMode)
{
    Result r = play("run");
    EXPECT_EQ(r.code, 0);
    EXPECT_LT(sFrames, kFrameLimit);
    EXPECT_EQ(trace(), (std::vector<i32>{MODE_BOOT,       MODE_TITLE,      MODE_DEMO,       MODE_TITLE,
                                         MODE_CREDITS,    MODE_TITLE,      MODE_OPTIONS,    MODE_TITLE,
                                         MODE_SLOT_SELECT, MODE_MAP_SELECT, MODE_PLAY,      MODE_OUTRO,
                                         MODE_PLAY,       MODE_GAME_OVER,  MODE_PLAY,       MODE_OUTRO,
                                         MODE_MAP_SELECT, MODE_GALLERY,    MODE_MAP_SELECT, MODE_PLAY,
                                         MODE_MAP_SELECT, MODE_SLOT_SELECT, MODE_TITLE}));
    EXPECT_EQ(gGameMode, MODE_QUIT);
    EXPECT_EQ(gAppEnd, APP_END_RAN);
    // The opening slideshow at start-up, the closing one after Quit.
    EXPECT_EQ(sSlides, (std::vector<i32>{1, 0}));
    EXPECT_EQ(headless_message_box_count(), 0);
    // Every picture shown loaded, the gallery's among them.
    for (const std::string& picture : sPictures)
        EXPECT_EQ(picture.find(" failed"), std::string::npos) << picture;
    EXPECT_NE(std::find(sPictures.begin(), sPictures.end(), "112.COR"), sPictures.end());
    for (const std::string& line : gDebugLines) {
        std::string lower = line;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        for (const char* word : {"fail", "error", "cannot", "missing", "not found"})
            EXPECT_EQ(lower.find(word), std::string::npos) << line;
    }

    // The slot the cursor starts on holds the game as the first outro saved
    // it: resuming at the second map, the first one completed with both
    // flags (the hidden feature); the other slots are empty.
    ASSERT_EQ(r.slots[1].size(), kSaveSlotSize);
    SaveSlot slot;
    std::memcpy(&slot, r.slots[1].data(), sizeof slot);
    EXPECT_EQ(slot.used, 1);
    EXPECT_EQ(std::vector<u8>(slot.resume, slot.resume + 4), (std::vector<u8>{1, 1, 2, 0}));
    EXPECT_EQ(std::vector<u8>(slot.completed, slot.completed + 4), (std::vector<u8>{1, 1, 1, 0}));
    EXPECT_EQ(slot.highest_level, 1);
    EXPECT_EQ(slot.highest_map, 2);
    EXPECT_EQ(r.slots[0], std::string(kSaveSlotSize, '\0'));
    EXPECT_EQ(r.slots[2], std::string(kSaveSlotSize, '\0'));

    // The settings store: the bindings, the volume and the drawing settings,
    // written by the options on their way out.
    std::string settings = store_text();
    for (const char* name : {"OSTREVANE-REGISTRY 1", "InputDevice Keyboard", "SoundVolume", "SoftwareDrawDistanceMode"})
        EXPECT_NE(settings.find(name), std::string::npos) << name << " in\n" << settings;

    // The screenshots, in the mode the game runs in, by what each screen shows.
    std::vector<Tga> shots(r.shots.begin(), r.shots.end());
    for (const Tga& t : shots) {
        ASSERT_EQ(t.width, 320u);
        ASSERT_EQ(t.height, 200u);
    }
    const Tga& title = shots[0];
    const Tga& map_select = shots[1];
    const Tga& play = shots[2];
    const Tga& outro = shots[3];
    // The title: the title picture's strip along the top, the menu's text on the right.
    EXPECT_EQ(title.count(0, 0, 1, 0.02f, kSampleHudStrip), 320u * 4);
    EXPECT_GT(title.bright(0.6f, 0.6f, 0.9f, 0.9f), 10u);
    EXPECT_EQ(title.bright(0, 0.6f, 0.3f, 0.9f), 0u);
    // The map select: the two-tone sea over most of the screen, the level's
    // name and chapter over it.
    u32 sea = map_select.count(0, 0, 1, 1, rgb(kSampleSeaLight)) + map_select.count(0, 0, 1, 1, rgb(kSampleSeaDark));
    EXPECT_GT(sea, 320u * 200 * 8 / 10);
    EXPECT_GT(map_select.bright(0.2f, 0.3f, 0.5f, 0.5f), 20u);
    // Play: the lit wall over a good part of the screen and the caption's
    // dark box with its text along the bottom.
    EXPECT_GT(play.count(0, 0, 1, 1, 0x4060F0, 40), 320u * 200 / 5);
    EXPECT_GT(play.count(0.05f, 0.9f, 0.9f, 0.95f, 0x000000, 40), 1000u);
    EXPECT_GT(play.bright(0.05f, 0.88f, 0.95f, 0.97f), 5u);
    // The outro: its statistics on a dark band across the middle, over the
    // level's picture (the sample picture's green and red in the corner).
    EXPECT_GT(outro.count(0, 0.44f, 1, 0.56f, rgb(kPictureBand), 8), 320u * 24 * 8 / 10);
    EXPECT_GT(outro.bright(0, 0.44f, 1, 0.56f), 100u);
    EXPECT_EQ(outro.bright(0, 0, 1, 0.1f), 0u);
    EXPECT_GT(outro.count(0.9f, 0.9f, 1, 1, 0x6A6A40, 8), 0u);
}

// Each run in a child process of its own, so both start from the same
// program state and a settings store of their own, as two runs of the
// program would. The two run at the same time, each in its own folder.
TEST_F(WholeGame, ASecondRunGivesTheSameScreenshotsAndSaves)
{
    Result runs[2];
    pid_t pids[2] = {-1, -1};
    for (int i = 0; i < 2; ++i) {
        std::string folder = "run" + std::to_string(i);
        std::string home = dir.path + "/" + folder;
        pids[i] = fork();
        if (pids[i] == 0) {
            std::filesystem::create_directories(home);
            setenv("OSTREVANE_REGISTRY", (home + "/registry.txt").c_str(), 1);
            // A debug log of its own: one log that both start anew and
            // append to at once would hold whichever lines came last.
            setenv("OSTREVANE_LOG_DIR", home.c_str(), 1);
            // The one-copy lock of its own: the two runs are two users' programs.
            setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
            i32 code = play(folder).code;
            std::_Exit(code == 0 && !HasFailure() ? 0 : 1);
        }
        if (pids[i] < 0)
            break;
    }
    // Every child started is waited for, even when a fork failed.
    for (int i = 0; i < 2; ++i) {
        if (pids[i] < 0)
            continue;
        int status = 0;
        EXPECT_EQ(waitpid(pids[i], &status, 0), pids[i]);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "run" << i << " status " << status;
        runs[i] = collect(dir.path + "/run" + std::to_string(i));
    }
    ASSERT_GE(pids[0], 0);
    ASSERT_GE(pids[1], 0);
    for (u32 i = 0; i < kShotCount; ++i) {
        EXPECT_FALSE(runs[0].shots[i].empty()) << i;
        EXPECT_TRUE(runs[0].shots[i] == runs[1].shots[i]) << "screenshot " << i;
    }
    EXPECT_EQ(runs[0].slots[1].size(), kSaveSlotSize);
    EXPECT_EQ(runs[0].slots, runs[1].slots);
}

}  // namespace
