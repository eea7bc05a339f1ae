// Bitmap files, bitmaps copied into surfaces, colour keys and screenshots.
#include "display/bmp_read.h"
#include "display/screen_capture.h"
#include "display/surface_bitmap.h"
#include "platform/headless/plat_display_headless.h"
#include "tests/fixtures/bmp_fixture.h"
#include "tests/fixtures/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <string>

#include <sys/resource.h>

namespace {

// Wraps the in-memory file in a ByteReader and decodes it with bmp_read, so every case runs
// without touching the disk; the result is bmp_read's own success flag.
bool decode(const std::string& file, Bitmap* out)
{
    ByteReader r;
    rd_init_memory(&r, file.data(), file.size());
    return bmp_read(&r, out);
}

// The decoded pixels are three bytes each, rows of b.width pixels with no padding, packed here
// with the first byte highest; for example, pixel (2, 1) of a 3-wide bitmap starts at byte (1 * 3
// + 2) * 3 = 15.
u32 rgb_at(const Bitmap& b, u32 x, u32 y)
{
    const u8* p = &b.rgb[(y * b.width + x) * 3];
    return (u32{p[0]} << 16) | (u32{p[1]} << 8) | p[2];
}

// Six colours fill a 3x2 bitmap in reading order from the top-left, and the same list serves as
// the valid file the corrupt cases patch.
const std::vector<u32> kPixels = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0x000000};

// Each spec is given as width, height, depth, palette, pixel values and masks; a negative height
// asks bmp_build for top-down rows.
TEST(BmpRead, EveryDepthAndRowOrderGivesThePixelsFromTheTop)
{
    std::vector<u32> gray = {0x000000, 0x808080, 0xFFFFFF, 0x102030};
    // At 8 bits or fewer these values are indices into gray, so the palette picks the expected
    // colours.
    std::vector<u32> indices = {1, 0, 3, 2, 2, 1};
    struct Case {
        const char* what;
        BmpSpec spec;
    };
    const Case cases[] = {
        {"24-bit bottom-up", {3, 2, 24, {}, kPixels, {}}},
        {"24-bit top-down", {3, -2, 24, {}, kPixels, {}}},
        {"32-bit", {3, 2, 32, {}, kPixels, {}}},
        {"32-bit with masks", {3, 2, 32, {}, kPixels, {0xFF0000, 0xFF00, 0xFF}}},
        {"8-bit palette", {3, 2, 8, gray, indices, {}}},
        {"4-bit palette", {3, -2, 4, gray, indices, {}}},
        {"1-bit palette", {3, 2, 1, {0x000000, 0xFFFFFF}, {1, 0, 1, 0, 0, 1}, {}}},
    };
    for (const Case& c : cases) {
        Bitmap b;
        ASSERT_TRUE(decode(bmp_build(c.spec), &b)) << c.what;
        // A top-down file with height -2 still decodes to a positive height of 2.
        ASSERT_EQ(b.width, 3u);
        ASSERT_EQ(b.height, 2u);
        for (u32 i = 0; i < 6; ++i) {
            // Above 8 bits the spec's values are colours themselves; otherwise they are looked up,
            // so pixel 0 of the 8-bit case is index 1, which is 0x808080.
            u32 want = c.spec.bpp > 8 ? c.spec.pixels[i] : c.spec.palette[c.spec.pixels[i]];
            // i % 3 and i / 3 turn the reading-order index into x and y from the top, so i = 4 is
            // (1, 1).
            EXPECT_EQ(rgb_at(b, i % 3, i / 3), want) << c.what << " pixel " << i;
        }
    }
}

TEST(BmpRead, CorruptFilesAreRefused)
{
    std::string good = bmp_build({3, 2, 24, {}, kPixels, {}});
    // Copies the valid file and overwrites bytes at one offset, so each case breaks exactly one
    // header field and leaves the rest valid.
    auto patched = [&](std::size_t offset, std::vector<u8> bytes) {
        std::string f = good;
        std::memcpy(&f[offset], bytes.data(), bytes.size());
        return f;
    };
    // Little-endian bytes of v, the order the header's 32-bit fields are stored in.
    auto le32 = [](u32 v) { return std::vector<u8>{u8(v), u8(v >> 8), u8(v >> 16), u8(v >> 24)}; };
    // Offsets 10, 14, 18, 22, 26, 28 and 30 are the BMP pixel-data offset, info-header size,
    // width, height, planes, bit count and compression; INT_MIN is used because it has no positive
    // counterpart in 32 bits, and a 1-bit depth can index only two palette entries, not three.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"not BM", patched(0, {'B', 'N'})},
        {"header only", good.substr(0, 54)},
        {"last row cut short", good.substr(0, good.size() - 1)},
        {"pixels past the end", patched(10, le32(60))},
        {"pixels inside the header", patched(10, le32(20))},
        {"info header too small", patched(14, le32(12))},
        {"info header past the end", patched(14, le32(0xFFFFFFF0))},
        {"zero width", patched(18, le32(0))},
        {"negative width", patched(18, le32(u32(-3)))},
        {"too wide", patched(18, le32(16385))},
        {"zero height", patched(22, le32(0))},
        {"lowest height", patched(22, le32(u32(INT_MIN)))},
        {"two planes", patched(26, {2, 0})},
        {"16 bits", patched(28, {16, 0})},
        {"run-length compressed", patched(30, le32(1))},
        {"more colours than the depth has", bmp_build({3, 2, 1, {0, 1, 2}, {0, 1, 0, 1, 0, 1}, {}})},
    };
    // A refused file must also leave b.rgb empty, so no partly decoded pixels reach the caller.
    for (const auto& [what, file] : cases) {
        Bitmap b;
        EXPECT_FALSE(decode(file, &b)) << what;
        EXPECT_TRUE(b.rgb.empty()) << what;
    }
}

// Every test gets a headless driver in a 640x480 16-bit mode, and surfaces made without a format
// are read back as 16-bit 565 values.
class Surfaces : public ::testing::Test {
protected:
    PlatDriver* driver = nullptr;
    TempDir dir;

    void SetUp() override
    {
        // The layout variable is cleared so the environment cannot change the pixel format these
        // expectations are written for.
        unsetenv("OSTREVANE_PIXEL_LAYOUT");
        headless_display_reset();
        ASSERT_EQ(plat_driver_create(nullptr, &driver), PLAT_OK);
        ASSERT_EQ(plat_set_display_mode(driver, 640, 480, 16, 60), PLAT_OK);
    }
    void TearDown() override { plat_driver_release(driver); }

    // SD_PIXELFORMAT is set only when a format is passed, so a surface made without one takes the
    // format that follows from the display mode.
    PlatSurface* make(u32 w, u32 h, const PlatPixelFormat* format = nullptr)
    {
        PlatSurfaceDesc desc{};
        desc.flags = SD_WIDTH | SD_HEIGHT | SD_CAPS | (format ? SD_PIXELFORMAT : 0u);
        desc.width = w;
        desc.height = h;
        desc.caps = SC_OFFSCREEN;
        if (format)
            desc.format = *format;
        PlatSurface* s = nullptr;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void.
        EXPECT_EQ(plat_surface_create(driver, desc, &s), PLAT_OK);
        return s;
    }
    // Reads bpp / 8 bytes at y * pitch plus x times the byte size, using the locked pitch because
    // a row may be longer than its pixels; the bytes land in the low end of v on a little-endian
    // machine.
    static u32 pixel(PlatSurface* s, u32 x, u32 y)
    {
        PlatLock lock;
        EXPECT_EQ(plat_surface_lock(s, true, &lock), PLAT_OK);
        u32 v = 0;
        std::memcpy(&v, lock.bits + y * lock.pitch + x * (lock.bpp / 8), lock.bpp / 8);
        // Unlocking after every read leaves the surface free for the next lock the test or the
        // code under test takes.
        plat_surface_unlock(s);
        return v;
    }
};

// The 2x2 file, with white and red on top and green and black below, is stretched to 4x4 so each
// source pixel becomes a 2x2 block, converted to 565: white is 0xFFFF, red 0xF800 and green
// 0x07E0.
TEST_F(Surfaces, BitmapFileIsStretchedOntoTheNewSurface)
{
    std::string path = dir.write("pic.bmp", bmp_build({2, 2, 24, {}, {0xFFFFFF, 0xFF0000, 0x00FF00, 0x000000}, {}}));
    PlatSurface* s = surface_load_bitmap(driver, path.c_str(), 4, 4);
    ASSERT_NE(s, nullptr);
    const u32 expected[4][4] = {{0xFFFF, 0xFFFF, 0xF800, 0xF800},
                                {0xFFFF, 0xFFFF, 0xF800, 0xF800},
                                {0x07E0, 0x07E0, 0x0000, 0x0000},
                                {0x07E0, 0x07E0, 0x0000, 0x0000}};
    for (u32 y = 0; y < 4; ++y)
        for (u32 x = 0; x < 4; ++x)
            EXPECT_EQ(pixel(s, x, y), expected[y][x]) << x << "," << y;
    // A null driver or a missing file yields no surface instead of an error code.
    EXPECT_EQ(surface_load_bitmap(nullptr, path.c_str(), 4, 4), nullptr);
    EXPECT_EQ(surface_load_bitmap(driver, dir.file("missing.bmp").c_str(), 4, 4), nullptr);
    Bitmap b;
    ASSERT_TRUE(bmp_load(path.c_str(), &b));
    EXPECT_EQ(surface_copy_bitmap(s, &b, 1, 1, 2, 1), PLAT_ERR_INVALID) << "a rectangle outside the bitmap";
    EXPECT_EQ(surface_copy_bitmap(nullptr, &b, 0, 0, 0, 0), 0x80004005u);
}

// The fill value 0x1234 lets the invalid-colour case show that the match then reads back the
// existing pixel at (0, 0).
TEST_F(Surfaces, ColourMatchAndColourKey)
{
    PlatSurface* s = make(4, 4);
    plat_surface_fill(s, nullptr, 0x1234);
    EXPECT_EQ(surface_color_match(s, 0x00FFFFFF), 0xFFFFu);
    EXPECT_EQ(surface_color_match(s, 0x00000000), 0x0000u);
    EXPECT_EQ(surface_color_match(s, 0x000000FF), 0xF800u) << "red is the low byte of a colour";
    EXPECT_EQ(surface_color_match(s, kColourInvalid), 0x1234u) << "the value already at (0, 0)";
    EXPECT_EQ(pixel(s, 0, 0), 0x1234u) << "matching leaves the surface as it was";
    // With red and blue full and green zero, the key converts to 0xF800 | 0x1F = 0xF81F, and both
    // ends of the key range get it.
    ASSERT_EQ(surface_set_color_key(s, 0x00FF00FF), PLAT_OK);
    PlatSurfaceDesc desc;
    plat_surface_desc(s, &desc);
    EXPECT_EQ(desc.ckey_lo, 0xF81Fu);
    EXPECT_EQ(desc.ckey_hi, 0xF81Fu);
    // Once locks fail, matching gives 0xFFFFFFFF, so matching a colour evidently needs a lock on
    // the surface.
    headless_display_faults().lock_fails = true;
    EXPECT_EQ(surface_color_match(s, 0x00FFFFFF), 0xFFFFFFFFu);
    // While locks still fail, a key of 0 ends up as 0xFFFFFFFF and not 0x0000, the same value the
    // failed match gave.
    surface_set_color_key(s, 0);
    plat_surface_desc(s, &desc);
    EXPECT_EQ(desc.ckey_lo, 0xFFFFFFFFu);
}

TEST_F(Surfaces, ScreenshotConvertsEachDepthToBlueGreenRed)
{
    struct Case {
        PlatPixelFormat format;
        u32 pixel;
        u8 bgr[3];
    };
    // The fourth value of each format is the bit count and the next four are the red, green, blue
    // and alpha masks. For 565, 0xFFFF gives 5 red bits moved to the top of a byte, 248, and 6
    // green bits, 252; the low bits stay zero.
    const Case cases[] = {
        {{32, PF_RGB, 0, 16, 0xF800, 0x7E0, 0x1F, 0}, 0xFFFF, {248, 252, 248}},
        {{32, PF_RGB, 0, 16, 0x7C00, 0x3E0, 0x1F, 0}, 0x7FFF, {248, 248, 248}},
        {{32, PF_RGB, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0}, 0x00FF8040, {0x40, 0x80, 0xFF}},
        {{32, PF_RGB, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0}, 0x102030, {0x30, 0x20, 0x10}},
    };
    for (const Case& c : cases) {
        PlatSurface* s = make(3, 2, &c.format);
        plat_surface_fill(s, nullptr, c.pixel);
        std::string path = dir.file("shot.tga");
        // Every case writes the same name, and capture refuses a name that is taken, so the
        // previous case's file is removed first.
        std::remove(path.c_str());  // a screenshot is always a new file
        ASSERT_TRUE(screen_capture_tga(path.c_str(), driver, s));
        std::string tga = dir.read("shot.tga");
        // 18 header bytes, then three bytes for each of the 3 * 2 pixels, which is 36.
        ASSERT_EQ(tga.size(), 18u + 3 * 2 * 3);
        const u8 header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 24, 0x20};
        EXPECT_EQ(std::memcmp(tga.data(), header, 18), 0);
        // The whole surface has one fill value, so each of the six triples must equal the case's
        // blue, green and red.
        for (u32 i = 0; i < 6; ++i)
            for (u32 ch = 0; ch < 3; ++ch)
                EXPECT_EQ(static_cast<u8>(tga[18 + i * 3 + ch]), c.bgr[ch]) << c.format.bit_count << " bits";
        plat_surface_release(s);
    }
}

TEST_F(Surfaces, ScreenshotOfAPalettizedSurfaceTakesItsColoursFromThePalette)
{
    const PlatPixelFormat pal8{32, PF_RGB | PF_PALETTEINDEXED8, 0, 8, 0, 0, 0, 0};
    PlatSurface* s = make(2, 1, &pal8);
    u32 entries[256] = {};
    // Written blue, green, red, this entry gives 0x33, 0x22, 0x11, and entry 200 gives 0xFF, 0x80,
    // 0x40.
    entries[3] = 0x00332211;  // 0x00BBGGRR
    entries[200] = 0x00FF8040;
    PlatPalette* palette = nullptr;
    ASSERT_EQ(plat_palette_create(driver, entries, &palette), PLAT_OK);
    plat_surface_fill(s, nullptr, 3);
    // Right and bottom are exclusive, so this fills only the pixel at x = 1, and the expected
    // bytes show index 200 there.
    const PlatRect right{1, 0, 2, 1};
    plat_surface_fill(s, &right, 200);

    EXPECT_FALSE(screen_capture_tga(dir.file("none.tga").c_str(), driver, s)) << "no palette: no colours";
    ASSERT_EQ(plat_surface_set_palette(s, palette), PLAT_OK);
    ASSERT_TRUE(screen_capture_tga(dir.file("pal.tga").c_str(), driver, s));
    std::string tga = dir.read("pal.tga");
    ASSERT_EQ(tga.size(), 18u + 2 * 3);
    EXPECT_EQ(tga.substr(18), std::string("\x33\x22\x11\xFF\x80\x40", 6)) << "blue, green, red";
    plat_surface_release(s);
    plat_palette_release(palette);

    // An 8-bit format with neither the palette flag nor masks gives the capture no way to find
    // colours.
    const PlatPixelFormat maskless{32, PF_RGB, 0, 8, 0, 0, 0, 0};
    s = make(2, 1, &maskless);
    EXPECT_FALSE(screen_capture_tga(dir.file("maskless.tga").c_str(), driver, s));
    plat_surface_release(s);
}

// Each failure says why; a name already taken is never written over.
TEST_F(Surfaces, ScreenshotSizeAndFailures)
{
    // 18 + 640 * 480 * 3 = 921618 bytes.
    PlatSurface* s = make(640, 480);
    ASSERT_TRUE(screen_capture_tga(dir.file("big.tga").c_str(), driver, s));
    EXPECT_EQ(dir.read("big.tga").size(), 921618u);
    std::string why;
    EXPECT_FALSE(screen_capture_tga(dir.file("no/such/folder.tga").c_str(), driver, s, &why));
    // The reason is the path, a colon, and the system's text for the error.
    EXPECT_EQ(why, dir.file("no/such/folder.tga") + ": No such file or directory");
    PlatLock lock;
    // A lock taken straight after a failed capture shows that the capture released its own lock.
    ASSERT_EQ(plat_surface_lock(s, true, &lock), PLAT_OK) << "a failed capture leaves the surface unlocked";
    plat_surface_unlock(s);
    EXPECT_FALSE(screen_capture_tga(dir.file("big.tga").c_str(), driver, s, &why));
    EXPECT_EQ(why, dir.file("big.tga") + ": already there");
    // /dev/full already exists, so it is refused as a taken name before any write.
    EXPECT_FALSE(screen_capture_tga("/dev/full", driver, s, &why));
    EXPECT_EQ(why, "/dev/full: already there");
    // A write cut short (the file-size limit stands in for a full disk).
    rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; ignoring it turns
    // the overrun into a write that fails with EFBIG.
    void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool ok = screen_capture_tga(dir.file("cut.tga").c_str(), driver, s, &why);
    // The limit and the handler are put back straight away, before gtest writes any output that
    // the small limit could cut.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(ok) << "a failed write is no screenshot";
    EXPECT_EQ(why, dir.file("cut.tga") + ": " + std::strerror(EFBIG));
    headless_display_faults().lock_fails = true;
    EXPECT_FALSE(screen_capture_tga(dir.file("locked.tga").c_str(), driver, s, &why));
    EXPECT_EQ(why, "the surface cannot be locked");
}

} // namespace
