#include "core/addr_space.h"

#include <gtest/gtest.h>

namespace {

struct Rec {
    u32 a, b;
};

TEST(AddrSpace, RefusesAddressesOutsideTheRegion)
{
    ASSERT_TRUE(addr_space_init());
    const u32 size = addr_space_size();
    const u32 first = gAddrSlots[0].offset;
    struct Case {
        u32 addr, bytes;
        bool valid;
    };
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

    EXPECT_NE(addr_ptr<Rec>(first), nullptr);
    EXPECT_EQ(addr_ptr<Rec>(first + 2), nullptr) << "misaligned";
    EXPECT_EQ(addr_ptr<Rec>(size - 4), nullptr) << "the record would leave the region";
}

TEST(AddrSpace, PointersRoundTrip)
{
    u8* heap = static_cast<u8*>(addr_slot_take(ADDR_SLOT_HEAP));
    ASSERT_NE(heap, nullptr);
    u32 a = addr_of(heap + 40);
    EXPECT_EQ(a, gAddrSlots[ADDR_SLOT_HEAP].offset + 40);
    EXPECT_EQ(addr_bytes(a, 1), heap + 40);
    int outside = 0;
    EXPECT_EQ(addr_of(&outside), 0u);
    EXPECT_EQ(addr_of(nullptr), 0u);
    addr_slot_release(ADDR_SLOT_HEAP);
}

TEST(AddrSpace, SlotsDoNotOverlapAndReleaseZeroes)
{
    for (u32 i = 1; i < ADDR_SLOT_COUNT; ++i)
        EXPECT_GE(gAddrSlots[i].offset, gAddrSlots[i - 1].offset + gAddrSlots[i - 1].size);
    u8* p = static_cast<u8*>(addr_slot_take(ADDR_SLOT_GLOBALS));
    ASSERT_NE(p, nullptr);
    p[10] = 7;
    addr_slot_release(ADDR_SLOT_GLOBALS);
    p = static_cast<u8*>(addr_slot_take(ADDR_SLOT_GLOBALS));
    EXPECT_EQ(p[10], 0);
}

}  // namespace
