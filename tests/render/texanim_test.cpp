/*
 * Tests texanim_update, which steps each animation in the parsed bank once per call by rewriting a
 * target texture's coordinates or its palette. The fixture builds a bank with TextBankBuilder,
 * loads it and parses it, then samples u0 or v0 after each update. Those floats are read back as
 * rows or columns by multiplying by the page size of 8. Scrolls move v0 within a window,
 * flip-books show a frame texture's u0 in the target, strips do both, and cycles rotate palette
 * entries and mark the palette dirty.
 */
#include "core/addr_space.h"
#include "core/mem_pools.h"
#include "core/rd_reader.h"
#include "render/texbank.h"
#include "tests/fixtures/wad_builder.h"
#include "tests/render/texbank_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct TexanimTest : TexbankTest {
    void build(const TextBankBuilder& t)
    {
        ASSERT_TRUE(texbank_load_bytes(t.build()));
        ASSERT_TRUE(texbank_parse());
    }
    // Coordinates are held as u32 words whose bits form a float, so a v0 of 0.25 reads back as row
    // 2 once times 8.
    static float v(u32 slot)
    {
        float f;
        std::memcpy(&f, &slot, 4);
        return f;
    }
    // Rows the target's window starts at, frame by frame (page height 8).
    static std::vector<i32> window_rows(u32 texture, u32 frames)
    {
        std::vector<i32> out;
        for (u32 i = 0; i < frames; ++i) {
            texanim_update();
            out.push_back(static_cast<i32>(v(gTextureBank.textures[texture].v0) * 8));
        }
        return out;
    }
    // The frame shown, told apart by each frame texture's u0 byte.
    static std::vector<u32> shown(u32 texture, u32 frames)
    {
        std::vector<u32> out;
        for (u32 i = 0; i < frames; ++i) {
            texanim_update();
            out.push_back(static_cast<u32>(v(gTextureBank.textures[texture].u0) * 8));
        }
        return out;
    }
};

// Five textures on an 8 x 8 page whose u0 is their index.
TextBankBuilder five_frames()
{
    TextBankBuilder t;
    t.page16(8, 8);
    for (u8 i = 0; i < 5; ++i)
        t.texture(0, 0, -1, i, i, 0, 1);
    return t;
}

TEST_F(TexanimTest, ScrollWrapsByTheWindow)
{
    TextBankBuilder t = five_frames();
    // Texture 2's scroll has 0 where the others have 3, and it never leaves row 1.
    t.scroll(0, ANIM_SCROLL_DOWN, 3, 3, 2).scroll(1, ANIM_SCROLL_UP, 3, 3, 0).scroll(2, ANIM_SCROLL_DOWN, 3, 0, 1);
    build(t);
    const TextureBank& b = gTextureBank;
    std::vector<i32> down, up, still;
    for (int i = 0; i < 5; ++i) {
        texanim_update();
        down.push_back(static_cast<i32>(v(b.textures[0].v0) * 8));
        up.push_back(static_cast<i32>(v(b.textures[1].v0) * 8));
        still.push_back(static_cast<i32>(v(b.textures[2].v0) * 8));
    }
    EXPECT_EQ(down, (std::vector<i32>{2, 5, 4, 3, 2}));  // base 2: offsets 0, 3, 2, 1, 0
    // Scrolling up wraps after four steps, the same window height as scrolling down.
    EXPECT_EQ(up, (std::vector<i32>{0, 1, 2, 3, 0}));
    EXPECT_EQ(still, (std::vector<i32>{1, 1, 1, 1, 1}));
    // The window stays 4 rows tall, half of the 8-row page, while its start moves.
    EXPECT_EQ(v(b.textures[0].v1) - v(b.textures[0].v0), 4.0f / 8);
}

TEST_F(TexanimTest, FlipBookDelayAndOrder)
{
    TextBankBuilder t = five_frames();
    t.flip(0, 2, false, {0, 1, 2}).flip(1, 0, true, {1, 2, 3, 4}).flip(2, 0, true, {2});
    build(t);
    std::vector<u32> loop, ping, single;
    for (int i = 0; i < 10; ++i) {
        texanim_update();
        loop.push_back(static_cast<u32>(v(gTextureBank.textures[0].u0) * 8));
        ping.push_back(static_cast<u32>(v(gTextureBank.textures[1].u0) * 8));
        single.push_back(static_cast<u32>(v(gTextureBank.textures[2].u0) * 8));
    }
    // Delay 2: a new frame every third call; frame slot 0 holds the target.
    EXPECT_EQ(loop, (std::vector<u32>{1, 1, 1, 2, 2, 2, 0, 0, 0, 1}));
    // Ping-pong over frames 1 to 4 reverses at each end without repeating an end frame: 2, 3, 4,
    // 3, 2, 1, 2.
    EXPECT_EQ(ping, (std::vector<u32>{2, 3, 4, 3, 2, 1, 2, 3, 4, 3}));
    EXPECT_EQ(single, std::vector<u32>(10, 2));
}

// Each faulty animation here must leave every texture byte as it was after three updates. They are
// an empty flip list, an empty strip, a scroll on the flat-colour texture 5, targets at 99 past
// the bank, and a cycle.
TEST_F(TexanimTest, MissingPartsAreInert)
{
    TextBankBuilder t = five_frames();
    t.flat = 1;  // texture 5 is a flat colour
    t.flip(0, 0, false, {}).strip(1, ANIM_STRIP_DOWN, 1, 1, 0, {}).scroll(5, ANIM_SCROLL_DOWN, 1, 1, 0);
    t.scroll(99, ANIM_SCROLL_DOWN, 1, 1, 0).cycle(0, 7, 0, 0, 1).flip(99, 0, false, {1});
    build(t);
    std::vector<Texture> before(gTextureBank.textures, gTextureBank.textures + gTextureBank.texture_count);
    for (int i = 0; i < 3; ++i)
        texanim_update();
    EXPECT_EQ(std::memcmp(before.data(), gTextureBank.textures, before.size() * sizeof(Texture)), 0);
}

TEST_F(TexanimTest, ScrollingFlipBookStepsFramesOnWrap)
{
    TextBankBuilder t;
    t.page16(8, 8);
    t.texture(0, 0, -1, 0, 0, 0, 1).texture(0, 0, -1, 1, 1, 2, 3).texture(0, 0, -1, 2, 2, 4, 5);
    t.strip(0, ANIM_STRIP_DOWN, 1, 1, 0, {1, 2});
    build(t);
    const TextureBank& b = gTextureBank;
    std::vector<u32> frames, rows;
    for (int i = 0; i < 5; ++i) {
        texanim_update();
        frames.push_back(static_cast<u32>(v(b.textures[0].u0) * 8));
        rows.push_back(static_cast<u32>(v(b.textures[0].v0) * 8));
    }
    // Offsets 1, 0 (wrap: frame 1, base row 4), 1, 0 (wrap: frame 0, base 2), 1.
    EXPECT_EQ(frames, (std::vector<u32>{0, 2, 2, 1, 1}));
    EXPECT_EQ(rows, (std::vector<u32>{1, 4, 5, 2, 3}));
}

TEST_F(TexanimTest, PaletteCycleRotatesEntriesAndMarksDirty)
{
    // Without device palettes the build turns cycles into flip-books, so
    // the cycles are put back as a device with palettes keeps them.
    TextBankBuilder t;
    t.flat = 1;
    t.palette_of(1, {0x001F, 0x03E0, 0x7C00, 0x7FFF}).cycle(0, 0, 1, 1, 3).cycle(0, 0, 0, 2, 2);
    build(t);
    // Written straight into anims 0 and 1, replacing what the build made of the two cycles.
    const AnimCycle cycles[2] = {{0, 1, 1, 3, 0}, {0, 0, 2, 2, 0}};
    for (int i = 0; i < 2; ++i) {
        gTextureBank.anims[i].kind = ANIM_CYCLE;
        gTextureBank.anims[i].cycle = cycles[i];
    }
    TexturePalette& p = gTextureBank.palettes[0];
    u32 e[4];
    std::memcpy(e, p.entries, sizeof e);
    p.dirty = 0;
    // The first update rotates entries 1 to 3 by one place: 1 takes old 3, 2 takes old 1, 3 takes
    // old 2. Entry 0 stays, and the palette is marked dirty.
    texanim_update();
    EXPECT_EQ(p.entries[1], e[3]);
    EXPECT_EQ(p.entries[2], e[1]);
    EXPECT_EQ(p.entries[3], e[2]);
    EXPECT_EQ(p.entries[0], e[0]);
    EXPECT_EQ(p.dirty, 1);
    p.dirty = 0;
    texanim_update();  // delay 1: the first cycle waits; the second only marks
    EXPECT_EQ(p.entries[1], e[3]);
    EXPECT_EQ(p.dirty, 1);
}

}  // namespace
