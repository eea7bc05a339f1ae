// A display reopen from the options screen (a size or a device tried, then
// accepted or rejected) and, after it, each place that makes or frees what
// the display makes: the map select's atlas pages, a level and back by F4,
// the slot screen, the title's demo, a capture. The options screen's
// backdrop carries a raw image, which every reopen uploads again. One run
// of the whole program a row, on the OpenGL device and on the software one,
// takes the five places in turn with a reopen before each; each run is a
// child process, so a crash is its status, and it writes each place as it
// reaches it, so a failure names its cell.
#include "tests/game/flow_fixture.h"

#include "core/reg_store.h"
#include "display/disp_open.h"
#include "platform/gl/plat_gl.h"
#include "platform/plat_display_backend.h"
#include "render/atlas.h"
#include "render/prim.h"
#include "render/rimg.h"
#include "tests/fixtures/sample_front.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

namespace {

constexpr u32 kW = 320, kH = 240;

enum class Change { size, device };

// The capture, the last place, shows the mode and device in force then: an
// accepted size has gone right, left, right, left and right again, an
// accepted device has changed five times.
struct Row {
    const char* name;
    const Guid* device;  // opened at the start
    Change change;
    bool accept;
    u32 capture_w, capture_h;
    bool capture_software;
};

const Row kRows[] = {
    {"OpenGL, a size accepted", &kPlatGlDeviceGuid, Change::size, true, 400, 300, false},
    {"OpenGL, a size rejected", &kPlatGlDeviceGuid, Change::size, false, kW, kH, false},
    {"OpenGL, the device changed each time, accepted", &kPlatGlDeviceGuid, Change::device, true, kW, kH, true},
    {"OpenGL, the device changed, rejected", &kPlatGlDeviceGuid, Change::device, false, kW, kH, false},
    {"software, a size accepted", &kPlatSoftwareDeviceGuid, Change::size, true, 400, 300, true},
    {"software, a size rejected", &kPlatSoftwareDeviceGuid, Change::size, false, kW, kH, true},
    {"software, the device changed each time, accepted", &kPlatSoftwareDeviceGuid, Change::device, true, kW, kH,
     false},
    {"software, the device changed, rejected", &kPlatSoftwareDeviceGuid, Change::device, false, kW, kH, true},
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
         new_game(s);
         s.press(MODE_MAP_SELECT, 2 * kSettle, KEY_RETURN);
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

// Options, Graphics Options, Display Mode, whose cursor is where it was
// left: on its first row the first time, on "Try Mode" after. One step of
// the size (right and left in turn, so the mode stays small) or of the
// device, Try Mode, the answer, and out to the title. Each key waits for
// the one before.
void reopen(InputScript& s, const Row& row, u32 turn)
{
    s.presses(MODE_TITLE, kSettle, {KEY_UP, KEY_UP, KEY_DOWN, KEY_RETURN}, true);
    s.presses(MODE_OPTIONS, kSettle, {KEY_RETURN, KEY_RETURN});
    if (turn == 0)
        s.presses(MODE_OPTIONS, kSettle, {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN});
    u32 step = turn % 2 ? KEY_LEFT : KEY_RIGHT;
    if (row.change == Change::size)
        s.presses(MODE_OPTIONS, kSettle, {KEY_UP, step, KEY_DOWN, KEY_RETURN});
    else
        s.presses(MODE_OPTIONS, kSettle, {KEY_UP, KEY_UP, KEY_UP, step, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_RETURN});
    // The cursor starts on "Reject display mode".
    if (row.accept)
        s.presses(MODE_OPTIONS, kSettle, {KEY_UP, KEY_RETURN});
    else
        s.press(MODE_OPTIONS, kSettle, KEY_RETURN);
    s.presses(MODE_OPTIONS, kSettle, {KEY_ESCAPE, KEY_ESCAPE, KEY_ESCAPE});
}

struct DisplayReopen : FlowRun, ::testing::WithParamInterface<Row> {
    static constexpr int kNoGl = 2, kIncomplete = 3;
    static inline std::vector<size_t> sPlaceStarts;  // the step each place's reopen starts at
    static inline std::FILE* sProgress;
    static inline u32 sPlace;
    static inline size_t sDemoStep;  // the demo place's first step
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
    // the options backdrop's raw image (uploaded again at each reopen) and,
    // on the OpenGL device, the map select's atlas pages.
    static void check_held()
    {
        if (!gDisplayOpen || !sHeldLost.empty())
            return;
        PlatSurface* image = rimg_surface(0);
        if (gGameMode == MODE_OPTIONS && (!image || plat_surface_is_lost(image)))
            sHeldLost = "the raw image";
        for (u32 p = 0; gGameMode == MODE_MAP_SELECT && !prim_software() && p < gAtlasPagesUsed; ++p)
            if (!gAtlasPages[p].surface || plat_surface_is_lost(gAtlasPages[p].surface))
                sHeldLost = "atlas page " + std::to_string(p);
        if (!sHeldLost.empty())
            note("in %s: %s is not the display's", kPlaces[sPlace].name, sHeldLost.c_str());
    }

    static void observe()
    {
        while (sPlace + 1 < kPlaceCount && sScript->taken() > sPlaceStarts[sPlace + 1]) {
            sPlace++;
            note("%s", kPlaces[sPlace].name);
        }
        if (sScript->taken() == sDemoStep && gGameMode == MODE_TITLE)
            gTitleIdleStart = gFrameClock - kTitleIdleCounts - 1;
        check_held();
        if (!sScript->done())
            return;
        if (sAfterLast == 0) {
            sCaptureSoftware = prim_software();
            headless_event_key(KEY_F6, true, false);
            headless_event_key(KEY_F6, false, false);
        }
        if (++sAfterLast == 30)
            headless_event_close();
    }

    // 0 when the run took every step and ended, kIncomplete when not (the
    // sanitizers end a run with status 1); kNoGl without the OpenGL context
    // the row needs.
    int run_in_child(const Row& row, const std::string& progress)
    {
        bool gl = row.device == &kPlatGlDeviceGuid || row.change == Change::device;
        if (gl && !plat_gl_available())
            return kNoGl;
        headless_display_set_drivers({headless_gl_driver(1024, 768)});
        // The data folder the build writes, but for the options screen's
        // backdrop: the same level with a raw image.
        std::string data = dir.path + "/data";
        RawImagesBuilder images;
        images.plain(8, 8);
        dir.write("data/Wads/T6L6M002.wad", sample_backdrop_wad(images.build()).str());
        plat_set_program_dir(data.c_str());
        bool ok = reg_set_string("CDPath", (std::string(sample_data_dir()) + "/").c_str()) &&
                  reg_set_string("DisplayDevice", reg_guid_text(nullptr)) &&
                  reg_set_string("D3DDevice", reg_guid_text(row.device));
        for (std::string prefix : {"", "Software"})
            ok = ok && reg_set_dword((prefix + "ScreenBPP").c_str(), 16) &&
                 reg_set_dword((prefix + "ScreenW").c_str(), kW) && reg_set_dword((prefix + "ScreenH").c_str(), kH);
        // Captures go to the current folder.
        ok = ok && chdir(dir.path.c_str()) == 0;
        gCaptureCount = 0;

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
        sProgress = std::fopen(progress.c_str(), "w");
        sPlace = 0;
        sAfterLast = 0;
        sHeldLost.clear();
        sObserve = observe;
        note("%s", kPlaces[0].name);
        run(s);
        bool device = sCaptureSoftware == row.capture_software;
        if (!device)
            note("the capture was taken on the %s device", sCaptureSoftware ? "software" : "OpenGL");
        std::fclose(sProgress);
        return ok && s.done() && sAfterLast >= 30 && sHeldLost.empty() && device && !HasFailure() ? 0 : kIncomplete;
    }
};

TEST_P(DisplayReopen, EveryPlaceAfterwardsRunsOnTheNewDisplay)
{
    const Row& row = GetParam();
    std::string progress = dir.path + "/progress";
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
        std::_Exit(run_in_child(row, progress));
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kNoGl)
        GTEST_SKIP() << "no OpenGL 3.3 context on this machine";
    std::string reached = dir.read("progress");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << row.name << ": " << (WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                                    : "status " + std::to_string(WEXITSTATUS(status)))
        << "; the places reached, the last where it ended:\n"
        << reached;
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
