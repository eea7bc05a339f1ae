#pragma once
// The texture bank's tests: a 'TEXT' chunk image loaded from builder bytes,
// and a fixture with a level arena and an empty bank.
#include "core/addr_space.h"
#include "core/mem_pools.h"
#include "core/rd_reader.h"
#include "display/disp_services.h"
#include "render/texbank.h"
#include "tests/fixtures/wad_builder.h"

#include <gtest/gtest.h>

#include <cstring>

// Keeps `b` as the bank's chunk image; false when the loader refuses it.
inline bool texbank_load_bytes(const Bytes& b)
{
    ByteReader r;
    rd_init_memory(&r, b.data.data(), b.size());
    return texbank_load_file(&r, static_cast<u32>(b.size()));
}

// No display is open: coordinates are made against the page's own size.
// The last device's capabilities outlive its closing, so they are cleared.
struct TexbankTest : ::testing::Test {
    void SetUp() override
    {
        std::memset(gDeviceCaps, 0, sizeof gDeviceCaps);
        ASSERT_TRUE(addr_space_init());
        ASSERT_NE(mem_level_create(), nullptr);
        texbank_clear();
    }
    void TearDown() override
    {
        texbank_free();
        texbank_clear();
        mem_level_destroy();
    }
};
