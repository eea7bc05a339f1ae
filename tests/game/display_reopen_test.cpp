// A display reopen (a size or a device tried, then accepted, rejected, left
// to time out or left by Back) from the options screen or from the pause
// menu over a level and, after it, each place that makes or frees what the
// display makes: the map select's atlas pages, a level and back by F4, the
// slot screen, the title's demo, a capture. The options screen's backdrop
// and the first level carry a raw image, which every reopen uploads again.
// One run of the whole program a row, on the OpenGL device and on the
// software one, takes the five places in turn with a reopen before each (a
// turn); each run is a child process, so a crash is its status, and it
// writes each place as it reaches it, so a failure names its cell. A holder
// not made again after a reopen shows a blank rather than crash, so what
// the holders show is compared with a fresh start at the same mode and
// device: every entry of the map select, drawn from the atlas pages, and
// the raw image as the menus are left after each reopen.
#include "tests/game/screen_runs.h"

#include "core/reg_store.h"
#include "display/disp_open.h"
#include "game/mapsel.h"
#include "game/menu.h"
#include "platform/gl/plat_gl.h"
#include "platform/plat_clock.h"
#include "platform/plat_display_backend.h"
#include "render/atlas.h"
#include "render/prim.h"
#include "render/rimg.h"
#include "tests/fixtures/sample_front.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <tuple>

namespace {

constexpr u32 kW = 320, kH = 240;
// The raw image's width and height.
constexpr u32 kRawSide = 8;

enum class Change { size, device };

// How the confirmation of the tried mode ends: by its rows, by its
// count-down running out (the mode reverts) or by Back (the mode stays on,
// not stored).
enum class Answer { accept, reject, time_out, back };

// The capture, the last place, shows the mode and device in force then: a
// size kept has gone right, left, right, left and right again, a device
// kept has changed five times.
struct Row {
    const char* name;
    const Guid* device;  // opened at the start
    Change change;
    Answer answer;
    bool paused;  // from the pause menu over the first level, else from the options screen
    u32 capture_w, capture_h;
    bool capture_software;
};

const Row kRows[] = {
    {"OpenGL, a size accepted", &kPlatGlDeviceGuid, Change::size, Answer::accept, false, 400, 300, false},
    {"OpenGL, a size rejected", &kPlatGlDeviceGuid, Change::size, Answer::reject, false, kW, kH, false},
    {"OpenGL, a size timed out", &kPlatGlDeviceGuid, Change::size, Answer::time_out, false, kW, kH, false},
    {"OpenGL, the device changed each time, accepted", &kPlatGlDeviceGuid, Change::device, Answer::accept, false, kW,
     kH, true},
    {"OpenGL, the device changed, rejected", &kPlatGlDeviceGuid, Change::device, Answer::reject, false, kW, kH, false},
    {"OpenGL, the device changed each time, left by Back", &kPlatGlDeviceGuid, Change::device, Answer::back, false,
     kW, kH, true},
    {"OpenGL, the device changed each time in the pause menu, accepted", &kPlatGlDeviceGuid, Change::device,
     Answer::accept, true, kW, kH, true},
    {"software, a size accepted", &kPlatSoftwareDeviceGuid, Change::size, Answer::accept, false, 400, 300, true},
    {"software, a size rejected", &kPlatSoftwareDeviceGuid, Change::size, Answer::reject, false, kW, kH, true},
    {"software, a size timed out", &kPlatSoftwareDeviceGuid, Change::size, Answer::time_out, false, kW, kH, true},
    {"software, the device changed each time, accepted", &kPlatSoftwareDeviceGuid, Change::device, Answer::accept,
     false, kW, kH, false},
    {"software, the device changed, rejected", &kPlatSoftwareDeviceGuid, Change::device, Answer::reject, false, kW, kH,
     true},
    {"software, the device changed each time, left by Back", &kPlatSoftwareDeviceGuid, Change::device, Answer::back,
     false, kW, kH, false},
    {"software, the device changed each time in the pause menu, accepted", &kPlatSoftwareDeviceGuid, Change::device,
     Answer::accept, true, kW, kH, false},
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

// Frames a mode runs before the script's first key there: its fade in.
constexpr u32 kSettle = 30;

// From the title, and back to it (the last stays).
struct Place {
    const char* name;
    void (*keys)(InputScript& s);
};

void new_game(InputScript& s)
{
    s.presses(MODE_TITLE, kSettle, {KEY_UP, KEY_UP, KEY_RETURN}, true);
    s.press(MODE_SLOT_SELECT, kSettle, KEY_RETURN);
}

// From the title into the first level.
void first_level(InputScript& s)
{
    new_game(s);
    s.press(MODE_MAP_SELECT, 2 * kSettle, KEY_RETURN);
}

// "Are You Sure?", "Yes", and out of the slot screen.
void leave_map_select(InputScript& s)
{
    s.presses(MODE_MAP_SELECT, 2 * kSettle, {KEY_ESCAPE, KEY_LEFT, KEY_RETURN}, true);
    s.press(MODE_SLOT_SELECT, kSettle, KEY_ESCAPE);
}

const Place kPlaces[] = {
    {"the map select",
     [](InputScript& s) {
         new_game(s);
         leave_map_select(s);
     }},
    {"a level and back by F4",
     [](InputScript& s) {
         first_level(s);
         s.press(MODE_PLAY, kSettle, KEY_F4);
         leave_map_select(s);
     }},
    {"the slot screen",
     [](InputScript& s) {
         s.presses(MODE_TITLE, kSettle, {KEY_UP, KEY_UP, KEY_RETURN}, true);
         s.press(MODE_SLOT_SELECT, kSettle, KEY_ESCAPE);
     }},
    // The title's idle time runs out at once (DisplayReopen::observe).
    {"the title's demo", [](InputScript& s) { s.press(MODE_DEMO, kSettle, KEY_SPACE); }},
    // The capture itself is a window message, sent once this step is taken.
    {"a capture", [](InputScript& s) { s.then({MODE_TITLE, kSettle, {}, {}, 1, true}); }},
};
constexpr u32 kPlaceCount = sizeof kPlaces / sizeof kPlaces[0];
constexpr u32 kDemoPlace = 3;

// The steps after which the raw image is read, while the level that holds
// it runs: in the menus before the first reopen, and at their last Back
// after each.
std::vector<size_t> sRawShotSteps;
// The step after the first Try Mode: the shots before it are of a fresh start.
size_t sFirstTryStep;

bool confirmation_gone()
{
    return gMenuCurrent != &gMenuAcceptMode;
}

// Options, Graphics Options, Display Mode: from the title's options screen,
// or from the pause menu over the first level (its cursor on "Miscellaneous
// Options", three rows below past the dimmed joystick's), and after the
// reopen back by F4 to the map select and out to the title. Display Mode's
// cursor is where it was left: on its first row the first time, on "Try
// Mode" after. One step of the size (right and left in turn, so the mode
// stays small) or of the device, Try Mode, the answer, and out of the menus
// once the confirmation has gone. Each key waits for the one before.
void reopen(InputScript& s, const Row& row, u32 turn)
{
    i32 at = row.paused ? MODE_PLAY : MODE_OPTIONS;
    if (row.paused) {
        first_level(s);
        s.presses(MODE_PLAY, kSettle, {KEY_P, KEY_UP, KEY_UP, KEY_UP, KEY_RETURN, KEY_RETURN});
    } else {
        s.presses(MODE_TITLE, kSettle, {KEY_UP, KEY_UP, KEY_DOWN, KEY_RETURN}, true);
        s.presses(MODE_OPTIONS, kSettle, {KEY_RETURN, KEY_RETURN});
    }
    if (turn == 0) {
        sRawShotSteps.push_back(s.steps());
        s.presses(at, kSettle, {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN});
    }
    u32 step = turn % 2 ? KEY_LEFT : KEY_RIGHT;
    if (row.change == Change::size)
        s.presses(at, kSettle, {KEY_UP, step, KEY_DOWN, KEY_RETURN});
    else
        s.presses(at, kSettle, {KEY_UP, KEY_UP, KEY_UP, step, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_RETURN});
    if (turn == 0)
        sFirstTryStep = s.steps();
    // The cursor starts on "Reject display mode"; the time runs out at once
    // (DisplayReopen::observe).
    if (row.answer == Answer::accept)
        s.presses(at, kSettle, {KEY_UP, KEY_RETURN});
    else if (row.answer == Answer::reject)
        s.press(at, kSettle, KEY_RETURN);
    else if (row.answer == Answer::back)
        s.press(at, kSettle, KEY_ESCAPE);
    s.then({at, kSettle, {KEY_ESCAPE}, {}, 1, false, confirmation_gone});
    s.presses(at, kSettle, {KEY_ESCAPE, KEY_ESCAPE});
    sRawShotSteps.push_back(s.steps());
    if (row.paused) {
        s.press(MODE_PLAY, kSettle, KEY_F4);
        leave_map_select(s);
    }
}

// A fresh start's: the options screen, left, and the map select.
InputScript fresh_start_script()
{
    InputScript s;
    s.presses(MODE_TITLE, kSettle, {KEY_UP, KEY_UP, KEY_DOWN, KEY_RETURN}, true);
    s.press(MODE_OPTIONS, kSettle, KEY_ESCAPE);
    sRawShotSteps = {s.steps()};
    new_game(s);
    leave_map_select(s);
    return s;
}

// What a holder of the display shows, as one run saw it: a frame of the
// map select, drawn from the atlas pages, or the raw image's texels; with
// the place and the mode and device it was taken in.
enum ShotKind : u32 { kMapSelectShot, kRawImageShot };
struct ShotHead {
    u32 kind, place, w, h, software, rgb565, count;
};
struct Shot {
    ShotHead head;
    std::vector<u16> pixels;
};

// The frame of each map select entry that is taken: after its fade in,
// before the first key there.
constexpr u32 kShotFrame = 3 * kSettle / 2;

// A shot's place before the first reopen.
constexpr u32 kStart = kPlaceCount;

std::string describe(const ShotHead& h)
{
    return std::string(h.kind == kMapSelectShot ? "the map select" : "the raw image") +
           (h.place == kStart ? " at the start" : std::string(" in the turn of ") + kPlaces[h.place].name) + " (" +
           std::to_string(h.w) + "x" + std::to_string(h.h) + ", " + (h.software ? "software" : "OpenGL") + ")";
}

using Mode = std::tuple<u32, u32, u32>;  // width, height, software

Mode mode_of(const Shot& s)
{
    return {s.head.w, s.head.h, s.head.software};
}

// Whether one value covers three quarters of the pixels or more, as the
// clear colour does where no page drew, or a raw image never written (the
// map select's sea is a chequer of two colours, the raw image a value a
// texel). None at all is blank too.
bool blank(const std::vector<u16>& pixels)
{
    std::map<u16, size_t> counts;
    size_t most = 0;
    for (u16 p : pixels)
        most = std::max(most, ++counts[p]);
    return most * 4 >= pixels.size() * 3;
}

// Where `shot` differs from the fresh start's `fresh`, "" where it does
// not: not at all where the engine made the pixels (the software device's
// rasterizer, the raw image's conversion); a frame the OpenGL device drew
// by the 2 steps a channel the device tests allow.
std::string differences(const Shot& shot, const Shot& fresh)
{
    if (shot.pixels.size() != fresh.pixels.size())
        return std::to_string(shot.pixels.size()) + " pixels, a fresh start's " + std::to_string(fresh.pixels.size());
    i32 tolerance = shot.head.kind == kMapSelectShot && !shot.head.software ? 2 : 0;
    size_t count = 0, first = 0;
    for (size_t i = shot.pixels.size(); i-- > 0;)
        if (!pixels_near(shot.pixels[i], fresh.pixels[i], shot.head.rgb565 != 0, tolerance)) {
            count++;
            first = i;
        }
    if (count == 0)
        return "";
    u32 w = shot.head.kind == kMapSelectShot ? shot.head.w : kRawSide;
    char line[160];
    std::snprintf(line, sizeof line, "%zu of %zu pixels differ, the first at (%zu,%zu): %04X, a fresh start's %04X",
                  count, shot.pixels.size(), first % w, first / w, shot.pixels[first], fresh.pixels[first]);
    return line;
}

std::vector<Shot> read_shots(const std::string& file)
{
    std::vector<Shot> shots;
    std::ifstream in(file, std::ios::binary);
    for (Shot s; in.read(reinterpret_cast<char*>(&s.head), sizeof s.head);) {
        s.pixels.resize(s.head.count);
        in.read(reinterpret_cast<char*>(s.pixels.data()), static_cast<std::streamsize>(s.pixels.size() * 2));
        if (in)
            shots.push_back(s);
    }
    return shots;
}

struct DisplayReopen : FlowRun, ::testing::WithParamInterface<Row> {
    static constexpr int kNoGl = 2, kIncomplete = 3;
    static inline const Row* sRow;  // null in a fresh start
    static inline std::vector<size_t> sPlaceStarts;  // the step each place's reopen starts at
    static inline std::FILE* sProgress;
    static inline std::FILE* sShots;
    static inline u32 sPlace;
    static inline size_t sDemoStep;  // the demo place's first step
    static inline size_t sRawShot;
    static inline u32 sAfterLast;
    static inline std::string sHeldLost;
    static inline bool sCaptureSoftware;

    // A line of the progress file, there at once: a crash may follow.
    template <class... Args>
    static void note(const char* format, Args... args)
    {
        std::fprintf(sProgress, format, args...);
        std::fputc('\n', sProgress);
        std::fflush(sProgress);
    }

    // Whatever a holder keeps of the display is of the display in force:
    // the raw images of the level that runs (uploaded again at each reopen)
    // and, on the OpenGL device, the map select's atlas pages.
    static void check_held()
    {
        if (!gDisplayOpen || !sHeldLost.empty())
            return;
        for (u32 i = 0; i < gRawImageCount; ++i)
            if (!rimg_surface(i) || plat_surface_is_lost(rimg_surface(i)))
                sHeldLost = "raw image " + std::to_string(i);
        for (u32 p = 0; gGameMode == MODE_MAP_SELECT && !prim_software() && p < gAtlasPagesUsed; ++p)
            if (!gAtlasPages[p].surface || plat_surface_is_lost(gAtlasPages[p].surface))
                sHeldLost = "atlas page " + std::to_string(p);
        if (!sHeldLost.empty())
            note("in %s: %s is not the display's", kPlaces[sPlace].name, sHeldLost.c_str());
    }

    // The raw image's texels, none when it has no surface or it will not lock.
    static std::vector<u16> raw_texels()
    {
        PlatSurface* surface = rimg_surface(0);
        PlatLock lock{};
        if (!surface || plat_surface_lock(surface, true, &lock) != PLAT_OK)
            return {};
        std::vector<u16> texels(static_cast<size_t>(lock.width) * lock.height);
        for (u32 y = 0; y < lock.height; ++y)
            std::memcpy(&texels[static_cast<size_t>(y) * lock.width], lock.bits + static_cast<size_t>(y) * lock.pitch,
                        lock.width * 2);
        plat_surface_unlock(surface);
        return texels;
    }

    static void shoot(ShotKind kind, const std::vector<u16>& pixels)
    {
        u32 place = sScript->taken() >= sFirstTryStep ? sPlace : kStart;
        ShotHead h{kind, place, gScreenMetrics.width, gScreenMetrics.height, prim_software() ? 1u : 0u, gScreen565,
                   static_cast<u32>(pixels.size())};
        std::fwrite(&h, sizeof h, 1, sShots);
        if (!pixels.empty())
            std::fwrite(pixels.data(), 2, pixels.size(), sShots);
        std::fflush(sShots);
    }

    // The map select's blinking group and turning icons run on counters
    // that the screen keeps from entry to entry: the frame taken starts
    // them from 0, as in every run.
    static void take_shots()
    {
        u32 frames = gModeTrace.count == sModeFrames.size() && !sModeFrames.empty() ? sModeFrames.back() : 0;
        if (gGameMode == MODE_MAP_SELECT && frames == kShotFrame - 1)
            gMapSelBlink = gMapSelIconClock = 0;
        if (gGameMode == MODE_MAP_SELECT && frames == kShotFrame)
            shoot(kMapSelectShot, presented_frame({gScreenMetrics.width, gScreenMetrics.height}));
        if (sRawShot < sRawShotSteps.size() && sScript->taken() == sRawShotSteps[sRawShot]) {
            shoot(kRawImageShot, raw_texels());
            sRawShot++;
        }
    }

    static void observe()
    {
        while (sPlace + 1 < sPlaceStarts.size() && sScript->taken() > sPlaceStarts[sPlace + 1]) {
            sPlace++;
            note("%s", kPlaces[sPlace].name);
        }
        if (sScript->taken() == sDemoStep && gGameMode == MODE_TITLE)
            gTitleIdleStart = gFrameClock - kTitleIdleCounts - 1;
        if (sRow && sRow->answer == Answer::time_out && gMenuCurrent == &gMenuAcceptMode)
            gMenuModeTryTime = plat_ms_time() - kMenuModeTrialMs - 1;
        check_held();
        take_shots();
        if (!sScript->done())
            return;
        if (sAfterLast == 0 && sRow) {
            sCaptureSoftware = prim_software();
            headless_event_key(KEY_F6, true, false);
            headless_event_key(KEY_F6, false, false);
        }
        if (++sAfterLast == 30)
            headless_event_close();
    }

    // Runs `s` in this child process on `device` at w x h: the places it
    // reaches go to `name`.progress, the shots to `name`.shots. 0 when the
    // run took every step and ended, kIncomplete when not (the sanitizers
    // end a run with status 1); kNoGl without the OpenGL context it needs.
    int run_in_child(InputScript& s, const Guid* device, u32 w, u32 h, bool gl, const std::string& name)
    {
        if (gl && !plat_gl_available())
            return kNoGl;
        headless_display_set_drivers({headless_gl_driver(1024, 768)});
        // The data folder the build writes, but for the options screen's
        // backdrop and the first level: the same levels with a raw image.
        std::string data = dir.path + "/data";
        RawImagesBuilder images;
        images.plain(kRawSide, kRawSide);
        dir.write("data/Wads/T6L6M002.wad", sample_backdrop_wad(images.build()).str());
        dir.write("data/Wads/T1L1M001.wad", sample_first_level_wad(images.build()).str());
        plat_set_program_dir(data.c_str());
        bool ok = reg_set_string("CDPath", (std::string(sample_data_dir()) + "/").c_str()) &&
                  reg_set_string("DisplayDevice", reg_guid_text(nullptr)) &&
                  reg_set_string("D3DDevice", reg_guid_text(device));
        for (std::string prefix : {"", "Software"})
            ok = ok && reg_set_dword((prefix + "ScreenBPP").c_str(), 16) &&
                 reg_set_dword((prefix + "ScreenW").c_str(), w) && reg_set_dword((prefix + "ScreenH").c_str(), h);
        // Captures go to the current folder.
        ok = ok && chdir(dir.path.c_str()) == 0;
        gCaptureCount = 0;
        sProgress = std::fopen((dir.path + "/" + name + ".progress").c_str(), "w");
        sShots = std::fopen((dir.path + "/" + name + ".shots").c_str(), "wb");
        sPlace = 0;
        sRawShot = 0;
        sAfterLast = 0;
        sHeldLost.clear();
        sObserve = observe;
        note("%s", sRow ? kPlaces[0].name : "a fresh start");
        run(s);
        bool device_ok = !sRow || sCaptureSoftware == sRow->capture_software;
        if (!device_ok)
            note("the capture was taken on the %s device", sCaptureSoftware ? "software" : "OpenGL");
        std::fclose(sProgress);
        std::fclose(sShots);
        return ok && s.done() && sAfterLast >= 30 && sHeldLost.empty() && device_ok && !HasFailure() ? 0
                                                                                                     : kIncomplete;
    }

    int row_in_child(const Row& row)
    {
        sRow = &row;
        sRawShotSteps.clear();
        InputScript s;
        // The atlas pages are made before the first reopen.
        new_game(s);
        leave_map_select(s);
        sPlaceStarts.clear();
        for (u32 i = 0; i < kPlaceCount; ++i) {
            sPlaceStarts.push_back(s.steps());
            reopen(s, row, i);
            if (i == kDemoPlace)
                sDemoStep = s.steps();
            kPlaces[i].keys(s);
        }
        bool gl = row.device == &kPlatGlDeviceGuid || row.change == Change::device;
        return run_in_child(s, row.device, kW, kH, gl, "row");
    }

    int fresh_start_in_child(bool software, u32 w, u32 h, const std::string& name)
    {
        sRow = nullptr;
        sPlaceStarts.clear();
        sDemoStep = sFirstTryStep = ~size_t{0};
        InputScript s = fresh_start_script();
        return run_in_child(s, software ? &kPlatSoftwareDeviceGuid : &kPlatGlDeviceGuid, w, h, !software, name);
    }

    // The wait status of `body` run in a child process.
    static int in_child(const std::function<int()>& body)
    {
        std::fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0)
            std::_Exit(body());
        int status = 0;
        EXPECT_GE(pid, 0);
        EXPECT_EQ(pid < 0 ? pid : waitpid(pid, &status, 0), pid);
        return status;
    }

    static std::string ended(int status)
    {
        return WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                   : "status " + std::to_string(WEXITSTATUS(status));
    }
};

TEST_P(DisplayReopen, EveryPlaceAfterwardsRunsOnTheNewDisplay)
{
    const Row& row = GetParam();
    int status = in_child([&] { return row_in_child(row); });
    if (WIFEXITED(status) && WEXITSTATUS(status) == kNoGl)
        GTEST_SKIP() << "no OpenGL 3.3 context on this machine";

    // What a run shows before its first reopen is a fresh start's at the
    // row's first mode and device; any other mode gets a fresh start of its
    // own, from settings and saves of its own. They run before anything
    // here is checked: a child takes its parent's failures along.
    std::vector<Shot> shots = read_shots(dir.path + "/row.shots");
    std::map<Mode, std::vector<Shot>> fresh;
    for (const Shot& s : shots)
        if (s.head.place == kStart)
            fresh[mode_of(s)].push_back(s);
    std::string fresh_ended;
    for (const Shot& s : shots) {
        if (fresh.count(mode_of(s)))
            continue;
        std::string name = "fresh-" + std::to_string(fresh.size());
        std::filesystem::remove_all(dir.path + "/ostrevane");
        std::remove(store.c_str());
        int fresh_status = in_child([&] { return fresh_start_in_child(s.head.software, s.head.w, s.head.h, name); });
        if (!WIFEXITED(fresh_status) || WEXITSTATUS(fresh_status) != 0)
            fresh_ended += "a fresh start for " + describe(s.head) + ": " + ended(fresh_status) + "\n" +
                           dir.read(name + ".progress");
        fresh[mode_of(s)] = read_shots(dir.path + "/" + name + ".shots");
    }

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << row.name << ": " << ended(status) << "; the places reached, the last where it ended:\n"
        << dir.read("row.progress");
    EXPECT_EQ(fresh_ended, "") << row.name;
    for (const auto& [mode, taken] : fresh)
        for (const Shot& f : taken)
            EXPECT_FALSE(blank(f.pixels)) << row.name << ": " << describe(f.head) << " is blank";
    u32 raw_images = 0;
    for (const Shot& s : shots) {
        if (s.head.place == kStart)
            continue;
        raw_images += s.head.kind == kRawImageShot;
        const Shot* same = nullptr;
        for (const Shot& f : fresh[mode_of(s)])
            same = f.head.kind == s.head.kind ? &f : same;
        if (!same) {
            ADD_FAILURE() << row.name << ": no fresh start's shot for " << describe(s.head);
            continue;
        }
        std::string differ = differences(s, *same);
        EXPECT_TRUE(differ.empty()) << row.name << ": " << describe(s.head) << ": " << differ;
    }
    EXPECT_EQ(raw_images, kPlaceCount) << row.name << ": the raw image read after each reopen";
    std::string tga = dir.read("capture0.tga");
    ASSERT_GE(tga.size(), 18u) << row.name << ": no capture";
    auto u16at = [&](size_t i) { return static_cast<u32>(static_cast<u8>(tga[i]) | static_cast<u8>(tga[i + 1]) << 8); };
    EXPECT_EQ(u16at(12), row.capture_w) << row.name;
    EXPECT_EQ(u16at(14), row.capture_h) << row.name;
}

INSTANTIATE_TEST_SUITE_P(Rows, DisplayReopen, ::testing::ValuesIn(kRows), [](const auto& info) {
    std::string name;
    for (const char* c = info.param.name; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    return name;
});

}  // namespace
