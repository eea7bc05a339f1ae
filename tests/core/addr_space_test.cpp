/*
 * Tests a mapping between 32-bit addresses and host memory. addr_bytes checks a byte range against
 * the region's size, and addr_ptr, addr_elem, addr_array and addr_elem_at add alignment and array
 * bounds for a record type. addr_of maps a host pointer back to its address and gives 0 for null
 * or for a pointer outside the region. Ranges are checked in 64 bits, so a range that wraps or
 * passes 4 GB is refused rather than cut down to one that fits. Slots are taken and released by
 * index, and a released slot reads back as zeroes.
 */
#include "core/addr_space.h"

#include <gtest/gtest.h>

namespace {

// Two u32 fields make an 8-byte record, so index i lies at base + 8 * i, and a base 2 bytes off a
// record boundary counts as misaligned.
struct Rec {
    u32 a, b;
};

TEST(AddrSpace, RefusesAddressesOutsideTheRegion)
{
    ASSERT_TRUE(addr_space_init());
    const u32 size = addr_space_size();
    // Slot 0's offset serves as an address known to be inside the region.
    const u32 first = gAddrSlots[0].offset;
    struct Case {
        u32 addr, bytes;
        bool valid;
    };
    // An empty range is accepted at the region's end, but any byte at or past the end is refused,
    // and so is the low null area.
    const Case cases[] = {
        {0, 1, false},               // null
        {4, 4, false},               // null plus a field offset
        {first, 4, true},
        {size - 4, 4, true},         // the last word
        {size - 4, 5, false},        // one byte past the end
        {size, 0, true},             // an empty range at the end
        {size, 1, false},
        {0xFFFFFFF0u, 0x20, false},  // the sum would wrap
        {first, 0xFFFFFFFFu, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(addr_bytes(c.addr, c.bytes) != nullptr, c.valid) << std::hex << c.addr << " " << c.bytes;

    // A record must fit whole: at size - 4 only 4 of its 8 bytes would lie inside the region.
    EXPECT_NE(addr_ptr<Rec>(first), nullptr);
    EXPECT_EQ(addr_ptr<Rec>(first + 2), nullptr) << "misaligned";
    EXPECT_EQ(addr_ptr<Rec>(size - 4), nullptr) << "the record would leave the region";
}

TEST(AddrSpace, SixtyFourBitRangesAreNotCutToThirtyTwo)
{
    ASSERT_TRUE(addr_space_init());
    const u64 first = gAddrSlots[0].offset;
    // Cut to 32 bits each of these would name a valid range at `first`.
    EXPECT_EQ(addr_bytes(first + 0x100000000ull, 4), nullptr);
    // Truncated to 32 bits, this size would be 4 and name a valid range; 0x100000000 on the next
    // line would become 0, an empty range.
    EXPECT_EQ(addr_bytes(first, 0x100000004ull), nullptr);
    EXPECT_EQ(addr_bytes(first, 0x100000000ull), nullptr);
    EXPECT_NE(addr_bytes(first, 4ull), nullptr);
}

// Addresses stand for the pointers: 0 is null, and a non-null pointer
// must be the record at the address expected.
TEST(AddrSpace, ArrayRecordsStayInsideTheArrayAndTheRegion)
{
    ASSERT_TRUE(addr_space_init());
    const u32 end = addr_space_size();
    const u32 first = gAddrSlots[0].offset;

    struct ElemCase {
        const char* what;
        u32 base;
        u64 count, i;
        u32 want;
    };
    // Offsets are i * 8, so "last record" is 3 * 8 = 24 past first. The "null base" row uses
    // 0x3000 * 8 = 0x18000, which leaves the null guard behind, and the record is still refused.
    const ElemCase elems[] = {
        {"first record", first, 4, 0, first},
        {"last record", first, 4, 3, first + 24},
        {"index at count", first, 4, 4, 0},
        {"offset wrapping 64 bits", first, ~0ull, 1ull << 61, 0},
        // 0x20000000 records of 8 bytes are 4 GB: in 32 bits, back to base.
        {"offset of exactly 4 GB", first, 1ull << 30, 0x20000000, 0},
        {"offset past 4 GB", first, 1ull << 30, 0x20000001, 0},
        {"last record ends at the region's end", end - 16, 2, 1, end - 8},
        {"record past the region's end", end - 8, 2, 1, 0},
        {"misaligned base", first + 2, 4, 0, 0},
        // Far enough in that base + i * size is past the null guard.
        {"null base", 0, 0x10000, 0x3000, 0},
    };
    for (const ElemCase& c : elems)
        EXPECT_EQ(addr_of(addr_elem<Rec>(c.base, c.count, c.i)), c.want) << c.what;

    struct ArrayCase {
        const char* what;
        u32 base;
        u64 count;
        u32 want;
    };
    // From end - 16, two records take exactly 16 bytes and end at end. Three take 24 and pass it
    // by 8. 0x20000001 records are 2^32 + 8 bytes, which is 8 in 32 bits.
    const ArrayCase arrays[] = {
        {"in the region", first, 4, first},
        {"ends at the region's end", end - 16, 2, end - 16},
        {"one record past the end", end - 16, 3, 0},
        {"exactly 4 GB, 0 in 32 bits", first, 0x20000000, 0},
        {"4 GB and a record, 8 in 32 bits", first, 0x20000001, 0},
        {"size wrapping 64 bits", first, 1ull << 61, 0},
        {"misaligned base", first + 2, 1, 0},
        {"null base", 0, 1, 0},
    };
    for (const ArrayCase& c : arrays)
        EXPECT_EQ(addr_of(addr_array<Rec>(c.base, c.count)), c.want) << c.what;

    struct AtCase {
        const char* what;
        u32 base, addr, want;
    };
    // Each address must be the start of one of the 4 records: first + 32 is index 4, which equals
    // count, and first + 4 falls inside record 0.
    const AtCase ats[] = {
        {"first record", first, first, first},
        {"last record", first, first + 24, first + 24},
        {"record at count", first, first + 32, 0},
        {"inside a record", first, first + 4, 0},
        {"before the array", first + 8, first, 0},
        {"misaligned base", first + 2, first + 2, 0},
        {"null base", 0, 0x18000, 0},
    };
    for (const AtCase& c : ats)
        EXPECT_EQ(addr_of(addr_elem_at<Rec>(c.base, 4, c.addr)), c.want) << c.what;
}

TEST(AddrSpace, PointersRoundTrip)
{
    // Taking the heap slot directly gives a host pointer whose address is the slot's offset plus
    // the distance into it.
    u8* heap = static_cast<u8*>(addr_slot_take(ADDR_SLOT_HEAP));
    ASSERT_NE(heap, nullptr);
    u32 a = addr_of(heap + 40);
    EXPECT_EQ(a, gAddrSlots[ADDR_SLOT_HEAP].offset + 40);
    EXPECT_EQ(addr_bytes(a, 1), heap + 40);
    int outside = 0;
    // A stack variable lies outside the region, so it maps to 0, just as null does.
    EXPECT_EQ(addr_of(&outside), 0u);
    EXPECT_EQ(addr_of(nullptr), 0u);
    addr_slot_release(ADDR_SLOT_HEAP);
}

TEST(AddrSpace, SlotsDoNotOverlapAndReleaseZeroes)
{
    // Slots are laid out in index order, and each starts at or after the previous one's end.
    for (u32 i = 1; i < ADDR_SLOT_COUNT; ++i)
        EXPECT_GE(gAddrSlots[i].offset, gAddrSlots[i - 1].offset + gAddrSlots[i - 1].size);
    u8* p = static_cast<u8*>(addr_slot_take(ADDR_SLOT_GLOBALS));
    ASSERT_NE(p, nullptr);
    p[10] = 7;
    // Releasing clears the slot, so byte 10 reads back as 0 when the slot is taken again.
    addr_slot_release(ADDR_SLOT_GLOBALS);
    p = static_cast<u8*>(addr_slot_take(ADDR_SLOT_GLOBALS));
    EXPECT_EQ(p[10], 0);
}

}  // namespace
