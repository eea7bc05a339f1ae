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

TEST_F(TexbankTest, EmptySectionsParse)
{
    ASSERT_TRUE(texbank_load_bytes(TextBankBuilder{}.build()));
    EXPECT_TRUE(texbank_parse());
    const TextureBank& b = gTextureBank;
    EXPECT_EQ(b.palette_count, 0);
    EXPECT_EQ(b.page_count, 0);
    EXPECT_EQ(b.texture_count, 0);
    EXPECT_EQ(b.anim_count, 0);
}

TEST_F(TexbankTest, NoImageFails) { EXPECT_FALSE(texbank_parse()); }

// Streams that end early, overrun the page or are empty: the decode stays
// inside both and leaves zeros where the stream gave nothing.
TEST_F(TexbankTest, RunLengthDecodeStaysInBounds)
{
    struct Case {
        const char* what;
        Bytes stream;
        std::vector<u16> want;  // 2 x 2 page
    };
    const Case cases[] = {
        {"empty", Bytes{}, {0, 0, 0, 0}},
        {"run and copy", Bytes{}.i16_(-2).u16_(7).i16_(2).u16_(8).u16_(9), {7, 7, 8, 9}},
        {"run past the page", Bytes{}.i16_(-9).u16_(5), {5, 5, 5, 5}},
        {"copy past the page", Bytes{}.i16_(6).u16_(1).u16_(2).u16_(3).u16_(4).u16_(5).u16_(6), {1, 2, 3, 4}},
        {"copy past the stream", Bytes{}.i16_(4).u16_(1).u16_(2), {1, 2, 0, 0}},
        {"run value missing", Bytes{}.i16_(-3), {0, 0, 0, 0}},
        {"half a control", Bytes{}.u8_(0xFF), {0, 0, 0, 0}},
        {"zero controls", Bytes{}.i16_(0).i16_(0).i16_(-1).u16_(3), {3, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Guards on either side catch a write past the page.
        std::vector<u16> out(6, 0xAAAA);
        texbank_rle16_decode(c.stream.data.data(), static_cast<u32>(c.stream.size()), out.data() + 1, 2, 2);
        EXPECT_EQ(out[0], 0xAAAA);
        EXPECT_EQ(out[5], 0xAAAA);
        EXPECT_EQ(std::vector<u16>(out.begin() + 1, out.begin() + 5), c.want);
    }
}

TEST_F(TexbankTest, RecordsAsParsed)
{
    TextBankBuilder t;
    t.flat = 1;
    t.palette_of(4, {0x7FFF, 0x001F}, 2).page8(2, 1, {0, 1}).page16(4, 4);
    t.texture(0x2006, 1, -1, 1, 2, 0, 3).texture(0, 0, 0, 0, 1, 0, 0);
    t.scroll(1, 2, 3, 1, 4).cycle(2, 0, 5, 0, 1).flip(1, 2, true, {1, 2}).strip(1, 10, 7, 2, 0, {2}).anims.push_back(
        Bytes{}.u16_(0).u8_(42));
    ASSERT_TRUE(texbank_load_bytes(t.build()));
    ASSERT_TRUE(texbank_parse());
    const TextureBank& b = gTextureBank;
    ASSERT_EQ(b.palette_count, 1);
    EXPECT_EQ(b.palettes[0].kind, 4u);
    EXPECT_EQ(b.palettes[0].count, 2u);
    EXPECT_EQ(tex_texel(b.palettes[0].colours, 1), 0x001F);
    EXPECT_EQ(b.palettes[0].modes[1], 2);
    ASSERT_EQ(b.page_count, 3);  // the palette cycle's frames got a page
    EXPECT_EQ(b.pages[1].width, 4u);
    ASSERT_EQ(b.texture_count, 3);
    const Texture& tx = b.textures[1];
    EXPECT_EQ(tx.flags, 0x2006);
    EXPECT_EQ(tx.page, 1);
    EXPECT_EQ(tx.palette, -1);
    // With no display open the coordinates are still made: against the page.
    float u0, v1;
    std::memcpy(&u0, &tx.u0, 4);
    std::memcpy(&v1, &tx.v1, 4);
    EXPECT_EQ(u0, 0.25f);
    EXPECT_EQ(v1, 1.0f);
    ASSERT_EQ(b.anim_count, 5);
    EXPECT_EQ(b.anims[0].scroll.window, 3);
    EXPECT_EQ(b.anims[0].scroll.base, 4);
    // Without device palettes the cycle became a flip-book of two frames.
    EXPECT_EQ(b.anims[1].kind, ANIM_FLIP);
    EXPECT_EQ(b.anims[1].flip.delay, 5);
    EXPECT_EQ(b.anims[1].flip.count, 2);
    EXPECT_EQ(b.textures[2].flags, TEX_PALETTE_FRAME);
    EXPECT_EQ(b.anims[2].flip.count, 2);
    EXPECT_EQ(b.anims[2].flip.ping_pong, 1);
    EXPECT_EQ(b.anims[2].frames[1].flags, TEX_PALETTE_FRAME);  // a copy of texture 2
    EXPECT_EQ(b.anims[2].frames[0].flags, 0x2006);             // the target's record
    EXPECT_EQ(b.anims[3].strip.count, 1);
    EXPECT_EQ(b.anims[3].frames[0].flags, TEX_PALETTE_FRAME);
    EXPECT_EQ(b.anims[4].kind, 42);
}

TEST_F(TexbankTest, PaletteOverTwoHundredFiftySixColoursIsCut)
{
    ASSERT_TRUE(texbank_load_bytes(TextBankBuilder{}.palette(1, 300).page16(1, 1).build()));
    ASSERT_TRUE(texbank_parse());
    EXPECT_EQ(gTextureBank.palettes[0].count, 256u);
    EXPECT_EQ(gTextureBank.page_count, 1);  // the walk went past all 300
}

// Records the build would index out of its tables fail the parse.
TEST_F(TexbankTest, UnusableRecordsFail)
{
    const Bytes cases[] = {
        TextBankBuilder{}.palette(8, 1).build(),
        TextBankBuilder{}.page_texels(9, 1, 1, {1}).build(),
        TextBankBuilder{}.page_rle(257, 1, Bytes{}).build(),
        TextBankBuilder{}.page_rle(1, 0x10000, Bytes{}).build(),
    };
    for (const Bytes& c : cases) {
        texbank_clear();
        ASSERT_TRUE(texbank_load_bytes(c));
        EXPECT_FALSE(texbank_parse());
        texbank_free();
    }
}

// A bank may ask for no more pages than the cap, its palette cycles'
// flip-book pages counted; the file's pages are refused at the load, the
// flip-book pages by the build, before either is allocated.
TEST_F(TexbankTest, PagesPastTheCapAreRefused)
{
    auto bank = [](u32 file_pages, bool cycle) {
        TextBankBuilder t;
        if (cycle) {
            // A whole-page frame of 256 steps: 256 new pages.
            t.palette_of(1, std::vector<u16>(256, 0x7FFF));
            t.page8(256, 256, std::vector<u8>(256 * 256, 1)).texture(0, 0, 0, 0, 255, 0, 255);
            t.cycle(0, 0, 1, 0, 255);
        }
        for (u32 i = cycle ? 1 : 0; i < file_pages; ++i)
            t.page16(1, 1);
        return t.build();
    };
    const struct { const char* name; Bytes bank; bool loads; bool parses; } cases[] = {
        {"file pages at the cap", bank(kBankMaxPages, false), true, true},
        {"file pages past the cap", bank(kBankMaxPages + 1, false), false, false},
        {"flip-book pages reach the cap", bank(kBankMaxPages - 256, true), true, true},
        {"flip-book pages pass the cap", bank(kBankMaxPages - 255, true), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        texbank_clear();
        ASSERT_EQ(texbank_load_bytes(c.bank), c.loads);
        if (c.loads) {
            EXPECT_EQ(texbank_parse(), c.parses);
        }
        if (c.parses) {
            EXPECT_EQ(gTextureBank.page_count, i32(kBankMaxPages));
        }
        texbank_free();
    }
}

}  // namespace
