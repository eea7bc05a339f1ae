// Every front-end screen's text can be read, on the software device and on
// the OpenGL device: the whole program runs each screen twice, with its font
// text and without, and the pixels that differ are the text's. Each of them
// must stand apart from a pixel around it (within four pixels) by a
// contrast ratio of at least 3:1 (relative luminances L, (L1 + 0.05) / (L2 +
// 0.05): the least that large text and the parts of a control need to be
// told apart). A glyph that melts into a backdrop of its own brightness
// fails; one drawn with a dark rim passes over any backdrop. The dimmed
// rows of a menu, items that cannot be chosen, are drawn in both runs and
// so not read. The glyphs' light fill must not vanish into what it covers
// either: a row that reads only by its letters' dark rims, white over a
// light picture, is not read at a glance.
//
// The software device runs both at 640 x 480 and at its default mode,
// 320 x 200, where the font is drawn at half its size, in each 16-bit
// layout; the OpenGL device at 640 x 480.
//
// With OSTREVANE_SCREENSHOT_DIR set, the software device's RGB 565 frames
// are also written there as <screen>.ppm at 640 x 480 and
// <screen>-320x200.ppm at the default mode (scripts/screenshots.sh makes the
// README's pictures of them).
#include "tests/game/screen_runs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

namespace {

constexpr double kMinContrast = 3.0;
// Pixels each way: the middle of the widest stroke (three glyph texels, 7.5
// pixels) is that far from its edge.
constexpr i32 kAround = 4;
// Text pixels that may miss the ratio: pixel rounding at a glyph's edges,
// and sprites that the text's quads change beside it.
constexpr double kMaxMissing = 0.02;
// The fill of the text drawn bright (white, a selected item; not the rows a
// menu dims, which read by their rims): text pixels of at least half the
// luminance of white, lighter than what they cover. Below 1.5:1 against it
// the fill is all but gone; a few such pixels are where the text meets a
// light sprite.
constexpr double kFillLuminance = 0.5, kMinFillContrast = 1.5, kMaxHiddenFill = 0.05;

// Where the script stops: every screen's frame is captured before its next key.
const std::vector<Screen> kScreens = {
    {"title", MODE_TITLE, 50},
    {"credits", MODE_CREDITS, 150},
    {"options", MODE_OPTIONS, 50},
    {"display-mode-menu", MODE_OPTIONS, 100},
    {"quit-question", MODE_TITLE, 90, 3},
    {"slot-screen", MODE_SLOT_SELECT, 50},
    {"map-select", MODE_MAP_SELECT, 90},
    {"map-select-question", MODE_MAP_SELECT, 120},
    {"level", MODE_PLAY, 120},
    {"pause-menu", MODE_PLAY, 160},
    {"outro", MODE_OUTRO, 40},
    {"game-over", MODE_GAME_OVER, 60},
};

void keys(InputScript& s, i32 mode, u32 start, std::initializer_list<u32> list, bool anew = false)
{
    for (u32 k : list) {
        s.then({mode, start, {k}, {}, 1, anew});
        anew = false;
        start += 4;
    }
}

// The hidden credits from the title; the options' graphics and display-mode
// menus and back; the title's quit question and No; a new game through the
// slot screen, the map select and its question into the first level, its
// pause menu and its outro; the second level played until the game is over.
InputScript screens_script()
{
    InputScript s;
    keys(s, MODE_TITLE, 60, {KEY_UP, KEY_RIGHT, KEY_DOWN, KEY_LEFT, KEY_UP, KEY_RIGHT, KEY_DOWN, KEY_LEFT});
    keys(s, MODE_TITLE, 60, {KEY_UP, KEY_UP, KEY_DOWN, KEY_RETURN}, true);
    keys(s, MODE_OPTIONS, 60, {KEY_RETURN, KEY_RETURN});
    keys(s, MODE_OPTIONS, 110, {KEY_ESCAPE});
    keys(s, MODE_OPTIONS, 120, {KEY_ESCAPE});
    keys(s, MODE_OPTIONS, 130, {KEY_ESCAPE});
    keys(s, MODE_TITLE, 60, {KEY_DOWN, KEY_DOWN, KEY_RETURN}, true);
    keys(s, MODE_TITLE, 100, {KEY_RETURN, KEY_UP, KEY_UP, KEY_RETURN});
    s.press(MODE_SLOT_SELECT, 60, KEY_RETURN);
    s.press(MODE_MAP_SELECT, 100, KEY_ESCAPE).press(MODE_MAP_SELECT, 130, KEY_RETURN);
    s.press(MODE_MAP_SELECT, 150, KEY_RETURN);
    s.press(MODE_PLAY, 130, KEY_P).press(MODE_PLAY, 170, KEY_ESCAPE).press(MODE_PLAY, 200, KEY_Z);
    s.press(MODE_OUTRO, 60, KEY_RETURN);
    keys(s, MODE_PLAY, 60, {KEY_A, KEY_A, KEY_A, KEY_A, KEY_A, KEY_A}, true);
    return s;
}

// sRGB channels, 0 to 1, of a 16-bit pixel in RGB 565 or 555.
struct Rgb {
    double r, g, b;
};
Rgb rgb_of(u16 v, bool rgb565)
{
    if (!rgb565)
        return {static_cast<double>(v >> 10 & 31) / 31.0, static_cast<double>(v >> 5 & 31) / 31.0,
                static_cast<double>(v & 31) / 31.0};
    return {static_cast<double>(v >> 11 & 31) / 31.0, static_cast<double>(v >> 5 & 63) / 63.0,
            static_cast<double>(v & 31) / 31.0};
}

double linear(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(u16 v, bool rgb565)
{
    Rgb c = rgb_of(v, rgb565);
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double contrast(double a, double b)
{
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

struct Reading {
    u32 text = 0;     // pixels the text drew
    u32 missing = 0;  // of those, pixels with nothing around them to stand apart from
    u32 worst_x = 0, worst_y = 0;
    double worst = 1e9;
    u32 fill = 0;    // text pixels of the glyphs' light fill
    u32 hidden = 0;  // of those, pixels too close to what they cover
    u32 hidden_y = 0;
};

Reading read_text(const Frame& with, const Frame& without, ShotSize size, bool rgb565)
{
    const i32 w = static_cast<i32>(size.w), h = static_cast<i32>(size.h);
    std::vector<double> lum(with.size());
    for (size_t i = 0; i < with.size(); ++i)
        lum[i] = luminance(with[i], rgb565);
    Reading r;
    for (i32 y = 0; y < h; ++y)
        for (i32 x = 0; x < w; ++x) {
            size_t i = static_cast<size_t>(y) * size.w + static_cast<size_t>(x);
            if (with[i] == without[i])
                continue;
            r.text++;
            double best = 1;
            for (i32 dy = -kAround; dy <= kAround; ++dy)
                for (i32 dx = -kAround; dx <= kAround; ++dx) {
                    i32 nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < w && ny < h)
                        best = std::max(best, contrast(lum[i], lum[static_cast<size_t>(ny) * size.w + nx]));
                }
            if (best < kMinContrast)
                r.missing++;
            if (best < r.worst)
                r.worst = best, r.worst_x = static_cast<u32>(x), r.worst_y = static_cast<u32>(y);
            double under = luminance(without[i], rgb565);
            if (lum[i] >= kFillLuminance && lum[i] > under) {
                r.fill++;
                if (contrast(lum[i], under) < kMinFillContrast)
                    r.hidden++, r.hidden_y = static_cast<u32>(y);
            }
        }
    return r;
}

void write_ppm(const std::string& path, const Frame& f, ShotSize size, bool rgb565)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << size.w << " " << size.h << "\n255\n";
    for (u16 v : f) {
        Rgb c = rgb_of(v, rgb565);
        const char px[3] = {static_cast<char>(std::lround(c.r * 255)), static_cast<char>(std::lround(c.g * 255)),
                            static_cast<char>(std::lround(c.b * 255))};
        out.write(px, 3);
    }
}

using FrontText = ScreenRuns;

TEST_F(FrontText, EveryScreensTextStandsApartFromWhatIsAroundIt)
{
    struct Run {
        const char* name;
        const Guid* guid;
        ShotSize size;
        bool rgb565;
        const char* shot_suffix;  // the frames written as screenshots, null for none
    };
    const Run runs[] = {
        {"software 640 x 480", &kPlatSoftwareDeviceGuid, kShotSize, true, ""},
        {"OpenGL 640 x 480", &kPlatGlDeviceGuid, kShotSize, true, nullptr},
        {"software 320 x 200 RGB 565", &kPlatSoftwareDeviceGuid, {320, 200}, true, "-320x200"},
        {"software 320 x 200 RGB 555", &kPlatSoftwareDeviceGuid, {320, 200}, false, nullptr},
    };
    for (const Run& d : runs) {
        std::vector<Frame> with = draw(*d.guid, kScreens, screens_script, d.rgb565, true, d.size);
        if (with.empty()) {
            std::printf("no OpenGL 3.3 context on this machine: the %s device is left out\n", d.name);
            continue;
        }
        std::vector<Frame> without = draw(*d.guid, kScreens, screens_script, d.rgb565, false, d.size);
        ASSERT_EQ(with.size(), kScreens.size());
        ASSERT_EQ(without.size(), kScreens.size());
        const char* shots = std::getenv("OSTREVANE_SCREENSHOT_DIR");
        for (size_t i = 0; i < kScreens.size(); ++i) {
            const char* screen = kScreens[i].name;
            ASSERT_FALSE(with[i].empty()) << d.name << " " << screen;
            ASSERT_FALSE(without[i].empty()) << d.name << " " << screen;
            if (shots && d.shot_suffix)
                write_ppm(std::string(shots) + "/" + screen + d.shot_suffix + ".ppm", with[i], d.size, d.rgb565);
            Reading r = read_text(with[i], without[i], d.size, d.rgb565);
            // A quarter of the pixels at the default mode.
            EXPECT_GT(r.text, d.size.w == kShotW ? 200u : 50u) << d.name << " " << screen << ": no text drawn";
            EXPECT_LE(r.missing, static_cast<u32>(kMaxMissing * r.text))
                << d.name << " " << screen << ": " << r.missing << " of " << r.text
                << " text pixels stand apart from nothing around them; the least contrast " << r.worst << " at ("
                << r.worst_x << "," << r.worst_y << ")";
            EXPECT_LE(r.hidden, static_cast<u32>(kMaxHiddenFill * r.fill))
                << d.name << " " << screen << ": " << r.hidden << " of " << r.fill
                << " pixels of the glyphs' fill vanish into what they cover, the last in row " << r.hidden_y;
        }
    }
}

// A thin line of near-white pixels across a good part of a frame that no
// text drew: a sprite's texture reaching a row past its own (the title's
// lower tiles once showed the HUD digits' top row as a dashed line across
// the screen). Each pixel of it is near white and lighter, by 1.5:1, than
// the pixels two rows above and two below; text at 640 x 480 has no stroke
// that thin.
TEST_F(FrontText, NoFrameHasAStrayLine)
{
    constexpr double kNearWhite = 0.8, kThin = 1.5;
    constexpr u32 kMostInARow = kShotW / 8;
    for (const Guid* device : {&kPlatSoftwareDeviceGuid, &kPlatGlDeviceGuid}) {
        std::vector<Frame> frames = draw(*device, kScreens, screens_script);
        if (frames.empty()) {
            std::printf("no OpenGL 3.3 context on this machine: the OpenGL device is left out\n");
            continue;
        }
        ASSERT_EQ(frames.size(), kScreens.size());
        const char* name = device == &kPlatGlDeviceGuid ? "OpenGL" : "software";
        for (size_t i = 0; i < kScreens.size(); ++i) {
            const Frame& f = frames[i];
            ASSERT_FALSE(f.empty()) << name << " " << kScreens[i].name;
            for (u32 y = 2; y + 2 < kShotH; ++y) {
                u32 line = 0;
                for (u32 x = 0; x < kShotW; ++x) {
                    u16 v = f[y * kShotW + x];
                    Rgb c = rgb_of(v, true);
                    double l = luminance(v, true);
                    line += std::min({c.r, c.g, c.b}) >= kNearWhite &&
                            contrast(l, luminance(f[(y - 2) * kShotW + x], true)) >= kThin &&
                            contrast(l, luminance(f[(y + 2) * kShotW + x], true)) >= kThin;
                }
                EXPECT_LT(line, kMostInARow) << name << " " << kScreens[i].name << ": row " << y << " holds a line of "
                                             << line << " near-white pixels";
            }
        }
    }
}

}  // namespace
