// Memory surfaces, blits and present of the display layer, on the headless
// back end.
#include "platform/headless/plat_display_headless.h"
#include "platform/plat_display.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Each test starts from a reset headless display with one driver in a 320 x 200, 16-bit mode;
// every helper reaches surface memory through a lock and unlock. Helpers use EXPECT or ASSERT, so
// a failure inside one only returns from that helper, and callers check the pointers they get
// back.
class DisplaySurfaces : public ::testing::Test {
protected:
    // Released in TearDown, which releases whatever driver the field holds by then. A test that
    // replaces the driver must store the new one here.
    PlatDriver* driver = nullptr;

    void SetUp() override
    {
        // Reset comes before the start, so drivers, faults and call records left by an earlier
        // test do not reach this one.
        headless_display_reset();
        ASSERT_TRUE(plat_display_start());
        ASSERT_EQ(plat_driver_create(nullptr, &driver), PLAT_OK);
        ASSERT_EQ(plat_set_display_mode(driver, 320, 200, 16, 60), PLAT_OK);
    }
    void TearDown() override
    {
        // The driver goes before the display stops; surfaces nobody released are left to the stop.
        plat_driver_release(driver);
        plat_display_stop();
    }

    // The screen's primary surface with one back buffer.
    void make_flip_chain(PlatSurface** primary, PlatSurface** back)
    {
        PlatSurfaceDesc desc{};
        // Width and height are not flagged, so only the caps and the back-buffer count are given.
        desc.flags = SD_CAPS | SD_BACKBUFFERS;
        desc.caps = SC_PRIMARY | SC_FLIP | SC_COMPLEX;
        desc.back_buffers = 1;
        ASSERT_EQ(plat_surface_create(driver, desc, primary), PLAT_OK);
        // The back buffer is taken from the primary's chain. Callers test `back` themselves,
        // because a failed assert here returns only from this helper.
        ASSERT_EQ(plat_surface_back_buffer(*primary, back), PLAT_OK);
    }

    // Has no SD_PIXELFORMAT, so the surface has no format of its own from this description; tests
    // use it for 2-byte pixels.
    PlatSurface* make(u32 w, u32 h)
    {
        PlatSurfaceDesc desc{};
        desc.flags = SD_WIDTH | SD_HEIGHT | SD_CAPS;
        desc.width = w;
        desc.height = h;
        desc.caps = SC_OFFSCREEN | SC_SYSTEMMEMORY;
        PlatSurface* s = nullptr;
        EXPECT_EQ(plat_surface_create(driver, desc, &s), PLAT_OK);
        return s;
    }
    PlatSurface* make(u32 w, u32 h, const PlatPixelFormat& format)
    {
        PlatSurfaceDesc desc{};
        desc.flags = SD_WIDTH | SD_HEIGHT | SD_CAPS | SD_PIXELFORMAT;
        desc.width = w;
        desc.height = h;
        desc.caps = SC_OFFSCREEN | SC_SYSTEMMEMORY;
        desc.format = format;
        PlatSurface* s = nullptr;
        EXPECT_EQ(plat_surface_create(driver, desc, &s), PLAT_OK);
        return s;
    }
    // A whole surface's memory, padding included.
    static std::vector<u8> memory(PlatSurface* s)
    {
        PlatLock lock;
        EXPECT_EQ(plat_surface_lock(s, true, &lock), PLAT_OK);
        // Copies pitch times height bytes, so a later comparison of whole memories also checks
        // that the padding past each row's pixels is untouched.
        std::vector<u8> bytes(lock.bits, lock.bits + static_cast<std::size_t>(lock.pitch) * lock.height);
        plat_surface_unlock(s);
        return bytes;
    }
    static void set_memory(PlatSurface* s, const std::vector<u8>& bytes)
    {
        PlatLock lock;
        ASSERT_EQ(plat_surface_lock(s, true, &lock), PLAT_OK);
        // Writes bytes.size() bytes from the start, so `bytes` should come from memory() of the
        // same surface.
        std::memcpy(lock.bits, bytes.data(), bytes.size());
        plat_surface_unlock(s);
    }
    static u16 pixel(PlatSurface* s, u32 x, u32 y)
    {
        PlatLock lock;
        EXPECT_EQ(plat_surface_lock(s, true, &lock), PLAT_OK);
        u16 v;
        // Reads a 2-byte pixel at y * pitch + x * 2; x and y are not checked against the surface.
        std::memcpy(&v, lock.bits + y * lock.pitch + x * 2, 2);
        plat_surface_unlock(s);
        return v;
    }
    static void put(PlatSurface* s, u32 x, u32 y, u16 v)
    {
        PlatLock lock;
        ASSERT_EQ(plat_surface_lock(s, true, &lock), PLAT_OK);
        std::memcpy(lock.bits + y * lock.pitch + x * 2, &v, 2);
        plat_surface_unlock(s);
    }
};

TEST_F(DisplaySurfaces, StretchBlitIsNearestNeighbour)
{
    // Doubling each way, destination (3, 1) reads source (3 * 2 / 4, 1 * 2 / 4) = (1, 0), which
    // holds 2.
    PlatSurface* src = make(2, 2);
    PlatSurface* dst = make(4, 4);
    put(src, 0, 0, 1);
    put(src, 1, 0, 2);
    put(src, 0, 1, 3);
    put(src, 1, 1, 4);
    ASSERT_EQ(plat_surface_blt(dst, nullptr, src, nullptr, 0), PLAT_OK);
    const u16 expected[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
    for (u32 y = 0; y < 4; ++y)
        for (u32 x = 0; x < 4; ++x)
            EXPECT_EQ(pixel(dst, x, y), expected[y][x]) << x << "," << y;
}

TEST_F(DisplaySurfaces, SourceColourKeySkipsKeyedPixels)
{
    PlatSurface* src = make(2, 1);
    PlatSurface* dst = make(2, 1);
    put(src, 0, 0, 0xF81F);
    put(src, 1, 0, 0x1234);
    plat_surface_fill(dst, nullptr, 0x7777);
    // Low and high bounds are equal, so exactly one value is keyed.
    plat_surface_set_color_key(src, 0xF81F, 0xF81F);
    ASSERT_EQ(plat_surface_blt(dst, nullptr, src, nullptr, BLT_KEYSRC), PLAT_OK);
    EXPECT_EQ(pixel(dst, 0, 0), 0x7777);
    EXPECT_EQ(pixel(dst, 1, 0), 0x1234);
}

// 8 bits gives a palette-indexed format; 16 is RGB 565; any other value falls to the 32-bit case
// with an alpha mask.
PlatPixelFormat format_of_bits(u32 bits)
{
    switch (bits) {
    case 8: return PlatPixelFormat{32, PF_RGB | PF_PALETTEINDEXED8, 0, 8, 0, 0, 0, 0};
    case 16: return headless_rgb_format(16, 0xF800, 0x07E0, 0x001F, 0);
    case 24: return headless_rgb_format(24, 0xFF0000, 0xFF00, 0xFF, 0);
    default: return headless_rgb_format(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    }
}

// Bytes from a fixed sequence, each pixel one of eight values a little above
// `base`, so that a key range of a few values catches some of them.
void scribble(std::vector<u8>& bytes, u32 pitch, u32 width, u32 pixel_bytes, u32 base, u32 seed)
{
    // Only whole rows are written, `width` pixels each, little-endian. The padding keeps what the
    // vector held. The step is a linear congruential one, and (seed >> 16) & 7 gives 0 to 7, so
    // with base 0x1230 each pixel is 0x1230 to 0x1237.
    for (std::size_t row = 0; row + pitch <= bytes.size(); row += pitch)
        for (u32 x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            u32 v = base + ((seed >> 16) & 7);
            for (u32 i = 0; i < pixel_bytes; ++i)
                bytes[row + x * pixel_bytes + i] = static_cast<u8>(v >> (8 * i));
        }
}

// Little-endian, like scribble, so a pixel read here equals the value scribble wrote.
u32 read_le(const u8* p, u32 bytes)
{
    u32 v = 0;
    for (u32 i = 0; i < bytes; ++i)
        v |= static_cast<u32>(p[i]) << (8 * i);
    return v;
}

struct BlitCase {
    const char* what;
    u32 bits;
    u32 src_w, src_h;
    // Rectangles are left, top, right, bottom, with right and bottom exclusive, as the width right
    // - left below shows.
    PlatRect src_rect;
    u32 dst_w, dst_h;
    PlatRect dst_rect;
    bool keyed;
};

// Every blit against the plain formula: destination pixel (x, y) of the
// rectangle takes source pixel (x * sw / dw, y * sh / dh) of its rectangle,
// unless the key covers it; nothing outside the rectangle changes.
TEST_F(DisplaySurfaces, BlitsMatchTheNearestNeighbourFormula)
{
    const BlitCase cases[] = {
        {"same size, rows copied", 16, 37, 23, {3, 5, 20, 18}, 41, 29, {7, 2, 24, 15}, false},
        {"same size keyed", 16, 37, 23, {3, 5, 20, 18}, 41, 29, {7, 2, 24, 15}, true},
        {"stretched up, keyed", 16, 11, 9, {1, 2, 8, 7}, 29, 21, {3, 1, 26, 18}, true},
        {"shrunk", 16, 31, 19, {0, 0, 31, 19}, 9, 7, {0, 0, 9, 7}, false},
        {"wider and shorter, keyed", 16, 13, 11, {0, 0, 13, 3}, 17, 13, {2, 1, 7, 12}, true},
        {"8-bit keyed", 8, 15, 7, {1, 1, 14, 6}, 19, 9, {0, 2, 13, 7}, true},
        {"24-bit stretched, keyed", 24, 7, 5, {0, 0, 7, 5}, 13, 11, {1, 1, 12, 10}, true},
        {"24-bit same size", 24, 9, 5, {0, 0, 9, 5}, 11, 7, {1, 1, 10, 6}, false},
        {"32-bit shrunk, keyed", 32, 23, 17, {2, 2, 23, 17}, 9, 5, {0, 0, 9, 5}, true},
    };
    for (const BlitCase& c : cases) {
        SCOPED_TRACE(c.what);
        PlatPixelFormat format = format_of_bits(c.bits);
        // The 8-bit base fits in one byte. For 8 bits the destination's base + 0x100 keeps only
        // its low byte and overlaps the key range, which does not matter: only source pixels are
        // tested against the key.
        u32 bytes = c.bits / 8, base = c.bits == 8 ? 0x40 : 0x1230;
        PlatSurface* src = make(c.src_w, c.src_h, format);
        PlatSurface* dst = make(c.dst_w, c.dst_h, format);
        // Memory is read first so each vector has the surface's full size, padding included.
        std::vector<u8> s = memory(src), d = memory(dst);
        PlatSurfaceDesc sd, dd;
        plat_surface_desc(src, &sd);
        plat_surface_desc(dst, &dd);
        scribble(s, sd.pitch, c.src_w, bytes, base, 1);
        scribble(d, dd.pitch, c.dst_w, bytes, base + 0x100, 2);
        set_memory(src, s);
        set_memory(dst, d);
        // The key is set in every case, but it acts only when BLT_KEYSRC is passed. Base + 2 to
        // base + 4 catches three of the eight values scribble writes.
        plat_surface_set_color_key(src, base + 2, base + 4);

        std::vector<u8> want = d;
        i32 sw = c.src_rect.right - c.src_rect.left, sh = c.src_rect.bottom - c.src_rect.top;
        i32 dw = c.dst_rect.right - c.dst_rect.left, dh = c.dst_rect.bottom - c.dst_rect.top;
        for (i32 y = 0; y < dh; ++y)
            for (i32 x = 0; x < dw; ++x) {
                // Integer division floors, so sx stays below left + sw. For "shrunk", 31 x 19 into
                // 9 x 7, destination (8, 6) reads source (8 * 31 / 9, 6 * 19 / 7) = (27, 16).
                i32 sx = c.src_rect.left + x * sw / dw, sy = c.src_rect.top + y * sh / dh;
                const u8* from = s.data() + sy * sd.pitch + sx * bytes;
                u32 v = read_le(from, bytes);
                // The key test is on the whole pixel value, bounds inclusive.
                if (c.keyed && v >= base + 2 && v <= base + 4)
                    continue;
                std::memcpy(want.data() + (c.dst_rect.top + y) * dd.pitch + (c.dst_rect.left + x) * bytes, from, bytes);
            }
        // u32{BLT_KEYSRC} gives both arms of the conditional the type u32.
        ASSERT_EQ(plat_surface_blt(dst, &c.dst_rect, src, &c.src_rect, c.keyed ? u32{BLT_KEYSRC} : 0u), PLAT_OK);
        // Whole-memory equality also proves nothing outside the rectangle changed, padding
        // included.
        EXPECT_EQ(memory(dst), want);
        plat_surface_release(src);
        plat_surface_release(dst);
    }
}

// A surface blitted onto itself reads its pixels as they were before.
TEST_F(DisplaySurfaces, OverlappingBlitOntoItselfReadsTheOldPixels)
{
    PlatSurface* s = make(9, 7);
    std::vector<u8> before = memory(s);
    PlatSurfaceDesc desc;
    plat_surface_desc(s, &desc);
    scribble(before, desc.pitch, 9, 2, 0x500, 3);
    set_memory(s, before);
    // Both rectangles are 6 x 5. The target is two pixels right and one row down, so it overlaps
    // the source. A copy in plain row order would read pixels it had already overwritten.
    const PlatRect from{0, 0, 6, 5}, to{2, 1, 8, 6};
    std::vector<u8> want = before;
    for (u32 y = 0; y < 5; ++y)
        std::memcpy(want.data() + (y + 1) * desc.pitch + 4, before.data() + y * desc.pitch, 12);
    ASSERT_EQ(plat_surface_blt(s, &to, s, &from, 0), PLAT_OK);
    EXPECT_EQ(memory(s), want);
}

// A fill writes the value's low bytes into every pixel of the rectangle, at
// each pixel size, and leaves the rest, padding included.
TEST_F(DisplaySurfaces, FillWritesOnlyTheRectangle)
{
    // The value's low bytes are written in little-endian order: D4 at 8 bits, D4 C3 at 16, and D4
    // C3 B2 at 24.
    for (u32 bits : {8u, 16u, 24u, 32u}) {
        SCOPED_TRACE(bits);
        u32 bytes = bits / 8;
        PlatSurface* s = make(13, 6, format_of_bits(bits));
        std::vector<u8> before = memory(s);
        PlatSurfaceDesc desc;
        plat_surface_desc(s, &desc);
        scribble(before, desc.pitch, 13, bytes, 0x20, 4);
        set_memory(s, before);
        // 9 x 4 pixels, inside the 13 x 6 surface on every side but the bottom-right corner
        // column.
        const PlatRect r{3, 1, 12, 5};
        const u32 value = 0xA1B2C3D4;
        std::vector<u8> want = before;
        for (i32 y = r.top; y < r.bottom; ++y)
            for (i32 x = r.left; x < r.right; ++x)
                for (u32 i = 0; i < bytes; ++i)
                    want[y * desc.pitch + x * bytes + i] = static_cast<u8>(value >> (8 * i));
        ASSERT_EQ(plat_surface_fill(s, &r, value), PLAT_OK);
        EXPECT_EQ(memory(s), want);
        plat_surface_release(s);
    }
}

TEST_F(DisplaySurfaces, RectanglesOutsideTheSurfaceAreRefused)
{
    PlatSurface* s = make(4, 4);
    // In order: negative left, right past the width of 4, zero width, and right before left. The
    // blit uses each one as its destination.
    const PlatRect bad[] = {{-1, 0, 2, 2}, {0, 0, 5, 4}, {2, 2, 2, 3}, {3, 0, 1, 4}};
    for (const PlatRect& r : bad) {
        EXPECT_EQ(plat_surface_fill(s, &r, 1), PLAT_ERR_INVALID);
        EXPECT_EQ(plat_surface_blt(s, &r, s, nullptr, 0), PLAT_ERR_INVALID);
    }
}

TEST_F(DisplaySurfaces, LostSurfacesFailUntilRestored)
{
    PlatSurface* primary = nullptr;
    PlatSurface* back = nullptr;
    make_flip_chain(&primary, &back);
    ASSERT_NE(back, nullptr);
    // Every surface reports lost until restore_all is called on the driver.
    headless_display_lose_surfaces();
    PlatLock lock;
    EXPECT_EQ(plat_surface_lock(back, true, &lock), PLAT_ERR_SURFACE_LOST);
    EXPECT_EQ(plat_flip(primary, back, true), PLAT_ERR_SURFACE_LOST);
    EXPECT_EQ(plat_restore_all(driver), PLAT_OK);
    EXPECT_EQ(plat_flip(primary, back, true), PLAT_OK);
}

// A holder may keep surfaces past their driver (a display reopen): each
// stays a valid record, lost for good, until its holder releases it; one
// nobody releases goes when the display stops.
TEST_F(DisplaySurfaces, SurfacesOutliveTheirDriverLostUntilReleased)
{
    PlatSurface* primary = nullptr;
    PlatSurface* back = nullptr;
    make_flip_chain(&primary, &back);
    // A palette-indexed surface, so a palette can be set on it before the driver goes.
    PlatSurface* held = make(4, 4, PlatPixelFormat{32, PF_PALETTEINDEXED8, 0, 8, 0, 0, 0, 0});
    PlatSurface* other = make(4, 4);
    // Never released: the display stop in TearDown has to free it.
    PlatSurface* forgotten = make(4, 4);
    ASSERT_TRUE(primary && back && held && other && forgotten);
    u32 entries[256] = {};
    PlatPalette* palette = nullptr;
    ASSERT_EQ(plat_palette_create(driver, entries, &palette), PLAT_OK);
    ASSERT_EQ(plat_surface_set_palette(held, palette), PLAT_OK);
    // The driver goes while surfaces and the palette are still held; the palette is released after
    // its driver.
    plat_driver_release(driver);
    plat_palette_release(palette);
    // The field now holds the new driver, so TearDown releases this one.
    ASSERT_EQ(plat_driver_create(nullptr, &driver), PLAT_OK);
    ASSERT_EQ(plat_set_display_mode(driver, 320, 200, 16, 60), PLAT_OK);
    PlatSurface* fresh = make(4, 4);
    ASSERT_NE(fresh, nullptr);

    PlatLock lock;
    PlatGammaRamp ramp{};
    u32 shown[256];
    EXPECT_TRUE(plat_surface_is_lost(held));
    // Restoring the new driver succeeds, but it does not reach surfaces made by the old one.
    EXPECT_EQ(plat_restore_all(driver), PLAT_OK);
    EXPECT_EQ(plat_surface_restore(held), PLAT_ERR_SURFACE_LOST);
    EXPECT_TRUE(plat_surface_is_lost(held)) << "nothing brings it back";
    EXPECT_EQ(plat_surface_lock(held, true, &lock), PLAT_ERR_SURFACE_LOST);
    EXPECT_EQ(plat_surface_fill(other, nullptr, 1), PLAT_ERR_SURFACE_LOST);
    EXPECT_EQ(plat_surface_blt(fresh, nullptr, other, nullptr, 0), PLAT_ERR_SURFACE_LOST);
    EXPECT_EQ(plat_surface_get_palette(held, shown), PLAT_ERR_INVALID) << "its palette went with the old display";
    EXPECT_EQ(plat_flip(primary, back, true), PLAT_ERR_SURFACE_LOST);
    EXPECT_FALSE(plat_gamma_control(primary));
    EXPECT_EQ(plat_gamma_set(primary, ramp, 0), PLAT_ERR_SURFACE_LOST);
    EXPECT_EQ(plat_surface_lock(fresh, true, &lock), PLAT_OK) << "the new display's surfaces are its own";
    plat_surface_unlock(fresh);
    plat_surface_release(held);
    plat_surface_release(other);
    plat_surface_release(primary);
    plat_surface_release(fresh);
}

TEST_F(DisplaySurfaces, PresentAppliesTheGammaRamp)
{
    PlatSurface* primary = nullptr;
    PlatSurface* back = nullptr;
    make_flip_chain(&primary, &back);
    ASSERT_NE(back, nullptr);
    plat_surface_fill(back, nullptr, 0x8410); // 565 grey: 16, 32, 16
    ASSERT_EQ(plat_flip(primary, back, true), PLAT_OK);
    u32 shown = 0;
    ASSERT_TRUE(plat_presented_pixel(driver, 10, 10, &shown));
    EXPECT_EQ(shown, 0x8410u) << "the identity ramp leaves every pixel as it is";

    // Red is maximal everywhere and blue is zero. Green maps each 8-bit i to i * 257, so 0x80
    // becomes 0x8080, which keeps green as it is.
    PlatGammaRamp ramp;
    for (u32 i = 0; i < 256; ++i) {
        ramp.red[i] = 0xFFFF;
        ramp.green[i] = static_cast<u16>(i * 257);
        ramp.blue[i] = 0;
    }
    ASSERT_EQ(plat_gamma_set(primary, ramp, 0), PLAT_OK);
    ASSERT_EQ(plat_flip(primary, back, true), PLAT_OK);
    ASSERT_TRUE(plat_presented_pixel(driver, 0, 0, &shown));
    // Red full gives 0xF800, green 32 stays 32 << 5 = 0x0400, and blue is zeroed.
    EXPECT_EQ(shown, 0xF800u | 0x0400u);
}

// The presented frame of a surface of any size, pixel for pixel: as it is
// under the identity ramp but for the bit outside RGB 555's channels, and
// through the ramp otherwise (red full, green as it is, blue off).
TEST_F(DisplaySurfaces, PresentShowsEveryPixelThroughTheRamp)
{
    struct Layout {
        const char* what;
        PlatPixelFormat format;
        // `keep` masks the pixel under the identity ramp; `red` is ORed in and `green` masks the
        // pixel under the other ramp.
        u32 keep, red, green;
    };
    // For 555, keep is 0x7FFF: the top bit lies outside every channel and is dropped on present.
    const Layout layouts[] = {
        {"565", headless_rgb_format(16, 0xF800, 0x07E0, 0x001F, 0), 0xFFFF, 0xF800, 0x07E0},
        {"555", headless_rgb_format(16, 0x7C00, 0x03E0, 0x001F, 0), 0x7FFF, 0x7C00, 0x03E0},
    };
    PlatGammaRamp identity, ramp;
    for (u32 i = 0; i < 256; ++i) {
        identity.red[i] = identity.green[i] = identity.blue[i] = static_cast<u16>(i * 257);
        ramp.red[i] = 0xFFFF;
        ramp.green[i] = static_cast<u16>(i * 257);
        ramp.blue[i] = 0;
    }
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.what);
        // Every mode of a fresh software tree gets the layout under test before the tree is
        // installed and the mode is set again on the same driver.
        HeadlessDriver tree = headless_software_driver(1024, 768);
        for (PlatSurfaceDesc& mode : tree.modes)
            mode.format = l.format;
        headless_display_set_drivers({tree});
        ASSERT_EQ(plat_set_display_mode(driver, 320, 200, 16, 60), PLAT_OK);
        PlatSurface* primary = nullptr;
        PlatSurface* back = nullptr;
        make_flip_chain(&primary, &back);
        // 37 x 11 is flipped straight to the primary. The presented frame takes its size, so reads
        // at x = 37 or y = 11 fail.
        PlatSurface* shown = make(37, 11);
        std::vector<u8> bytes = memory(shown);
        PlatSurfaceDesc desc;
        plat_surface_desc(shown, &desc);
        u32 seed = 5;
        for (u32 y = 0; y < 11; ++y)
            for (u32 x = 0; x < 37; ++x) {
                seed = seed * 1103515245u + 12345u;
                // Bits 12 and up of the seed, cut to 16 bits, give varied values in every channel.
                u16 v = static_cast<u16>(seed >> 12);
                std::memcpy(bytes.data() + y * desc.pitch + x * 2, &v, 2);
            }
        set_memory(shown, bytes);
        for (bool plain : {true, false}) {
            ASSERT_EQ(plat_gamma_set(primary, plain ? identity : ramp, 0), PLAT_OK);
            ASSERT_EQ(plat_flip(primary, shown, true), PLAT_OK);
            for (u32 y = 0; y < 11; ++y)
                for (u32 x = 0; x < 37; ++x) {
                    u32 v = read_le(bytes.data() + y * desc.pitch + x * 2, 2), got = 0;
                    ASSERT_TRUE(plat_presented_pixel(driver, x, y, &got));
                    // With 565 and v = 0x1234, identity gives 0x1234, and the ramp gives 0xF800 |
                    // (0x1234 & 0x07E0) = 0xFA20.
                    u32 want = plain ? v & l.keep : l.red | (v & l.green);
                    ASSERT_EQ(got, want) << x << "," << y << (plain ? " identity" : " ramp");
                }
            u32 outside;
            EXPECT_FALSE(plat_presented_pixel(driver, 37, 0, &outside));
            EXPECT_FALSE(plat_presented_pixel(driver, 0, 11, &outside));
        }
        plat_surface_release(shown);
        plat_surface_release(primary);
    }
}

// New entries show on every surface the palette is on; a range past entry
// 255 or an injected failure changes nothing. Both calls are recorded.
TEST_F(DisplaySurfaces, PaletteEntriesChangeInPlace)
{
    PlatSurfaceDesc desc{};
    desc.flags = SD_WIDTH | SD_HEIGHT | SD_CAPS | SD_PIXELFORMAT;
    desc.width = desc.height = 4;
    desc.caps = SC_TEXTURE | SC_SYSTEMMEMORY;
    desc.format = PlatPixelFormat{32, PF_PALETTEINDEXED8, 0, 8, 0, 0, 0, 0};
    PlatSurface* s = nullptr;
    ASSERT_EQ(plat_surface_create(driver, desc, &s), PLAT_OK);
    u32 entries[256] = {};
    PlatPalette* palette = nullptr;
    ASSERT_EQ(plat_palette_create(driver, entries, &palette), PLAT_OK);
    ASSERT_EQ(plat_surface_set_palette(s, palette), PLAT_OK);
    headless_display_clear_calls();

    const u32 colours[3] = {0x0000FF, 0x00FF00, 0xFF0000};
    // 254 + 2 = 256 fits. 254 + 3 ends past entry 255, and start 257 is refused even with a count
    // of 0.
    EXPECT_EQ(plat_palette_set_entries(palette, 254, 2, colours), PLAT_OK);
    EXPECT_EQ(plat_palette_set_entries(palette, 254, 3, colours), PLAT_ERR_INVALID);
    EXPECT_EQ(plat_palette_set_entries(palette, 257, 0, colours), PLAT_ERR_INVALID);
    // Under the fault the call fails, and the checks below show entries 0 to 2 still zero.
    headless_display_faults().palette_set_fails = true;
    EXPECT_EQ(plat_palette_set_entries(palette, 0, 3, colours), PLAT_ERR_GENERIC);
    headless_display_faults().palette_set_fails = false;
    u32 shown[256];
    ASSERT_EQ(plat_surface_get_palette(s, shown), PLAT_OK);
    EXPECT_EQ(shown[0], 0u);
    EXPECT_EQ(shown[253], 0u);
    EXPECT_EQ(shown[254], colours[0]);
    EXPECT_EQ(shown[255], colours[1]);

    // Only the accepted call, the fault-injected call and the eviction are recorded; the two
    // refused ranges are not.
    EXPECT_EQ(plat_evict_managed_textures(driver), PLAT_OK);
    const std::vector<std::string> want = {"palette 254 2", "palette 0 3", "evict"};
    EXPECT_EQ(headless_display_calls(), want);
    plat_surface_release(s);
    plat_palette_release(palette);
}

TEST(DisplayPixels, PackKeepsTheTopBitsOfEachChannel)
{
    PlatPixelFormat f565{32, PF_RGB, 0, 16, 0xF800, 0x07E0, 0x001F, 0};
    PlatPixelFormat f555{32, PF_RGB, 0, 16, 0x7C00, 0x03E0, 0x001F, 0};
    PlatPixelFormat f888{32, PF_RGB, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0};
    EXPECT_EQ(plat_pack_rgb(255, 255, 255, f565), 0xFFFFu);
    EXPECT_EQ(plat_pack_rgb(255, 255, 255, f555), 0x7FFFu);
    EXPECT_EQ(plat_pack_rgb(0x40, 0x80, 0xFF, f888), 0x4080FFu);
    // Each channel keeps its top bits: 0x0F >> 3 = 1 gives red 0x0800, 0x07 >> 2 = 1 gives green
    // 0x0020, and 0x08 >> 3 = 1 gives blue 0x0001, for 0x0821.
    EXPECT_EQ(plat_pack_rgb(0x0F, 0x07, 0x08, f565), 0x0821u) << "the low bits of each channel are dropped";
}

} // namespace
