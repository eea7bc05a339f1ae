/*
 * Tests the byte reader over a memory buffer and over a stdio stream, and the separate file_read
 * helpers. A ByteReader keeps a position, a limit and a sticky failed flag. rd_limit_begin narrows
 * the limit and returns the outer one. rd_limit_end takes that outer limit back and reports
 * whether the range was used up exactly. A stream reader counts its limit from the stream's
 * position to the end of the file, and rd_resync must follow any direct read of the stream.
 */
#include "core/file_read.h"
#include "core/rd_reader.h"
#include "tests/fixtures/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Fifteen bytes, which the first test reads whole as 1 + 2 + 4 + 4 + 4 bytes.
const u8 kBytes[] = {0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x3F};

TEST(Reader, LittleEndianValuesFromMemory)
{
    ByteReader r;
    rd_init_memory(&r, kBytes, sizeof kBytes);
    EXPECT_EQ(rd_u8(&r), 0x01);
    EXPECT_EQ(rd_u16(&r), 0x1234);
    EXPECT_EQ(rd_u32(&r), 0x12345678u);
    EXPECT_EQ(rd_i32(&r), -2);
    EXPECT_EQ(rd_f32(&r), 1.0f);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(rd_left(&r), 0u);
}

TEST(Reader, ShortReadFailsStickilyAndZeroes)
{
    ByteReader r;
    rd_init_memory(&r, kBytes, 3);
    EXPECT_EQ(rd_u16(&r), 0x3401);
    EXPECT_EQ(rd_u32(&r), 0u) << "one byte left cannot make a word";
    EXPECT_TRUE(r.failed);
    // Once the reader has failed, rd_left reports 0 even though one byte is still in the buffer.
    EXPECT_EQ(rd_left(&r), 0u);
    EXPECT_EQ(rd_u8(&r), 0) << "the byte that is left is not read after a failure";

    u8 out[4] = {9, 9, 9, 9};
    rd_init_memory(&r, kBytes, 3);
    // A short rd_bytes leaves no partial copy: it returns false and zeroes all four output bytes.
    EXPECT_FALSE(rd_bytes(&r, out, 4));
    EXPECT_EQ(std::memcmp(out, "\0\0\0\0", 4), 0);
    rd_init_memory(&r, kBytes, 3);
    EXPECT_FALSE(rd_skip(&r, 4));
    // A failed skip leaves the position where it was.
    EXPECT_EQ(r.pos, 0u);
}

TEST(Reader, BoundedRangeTellsWhetherItWasConsumedExactly)
{
    struct Case {
        const char* what;
        u64 bound;
        u64 read;
        bool exact;
        bool failed;
    };
    const Case cases[] = {
        {"read to the end", 4, 4, true, false},
        {"left bytes unread", 4, 3, false, false},
        {"read past the range", 4, 5, false, true},
        {"range longer than the buffer", 16, 0, false, true},
        {"empty range", 0, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ByteReader r;
        rd_init_memory(&r, kBytes, sizeof kBytes);
        rd_u8(&r);
        // After the one byte read, 14 bytes remain, so a bound of 16 fails at once. When nothing
        // failed, ending the range brings back the outer limit: for bound 4 and read 3, rd_left is
        // 14 - 3 = 11.
        u64 outer = rd_limit_begin(&r, c.bound);
        u8 sink[16];
        rd_bytes(&r, sink, c.read);
        EXPECT_EQ(rd_limit_end(&r, outer), c.exact);
        EXPECT_EQ(r.failed, c.failed);
        if (!c.failed) {
            EXPECT_EQ(rd_left(&r), sizeof kBytes - 1 - c.read) << "the outer bound is back";
        }
    }
}

TEST(Reader, NestedRangesAndSkip)
{
    ByteReader r;
    rd_init_memory(&r, kBytes, sizeof kBytes);
    u64 chunk = rd_limit_begin(&r, 11);
    u64 inner = rd_limit_begin(&r, 3);
    EXPECT_EQ(rd_left(&r), 3u);
    EXPECT_FALSE(rd_skip(&r, 4)) << "the inner range ends first";
    // With the reader failed, neither range reports an exact end.
    EXPECT_FALSE(rd_limit_end(&r, inner));
    EXPECT_FALSE(rd_limit_end(&r, chunk));

    rd_init_memory(&r, kBytes, sizeof kBytes);
    chunk = rd_limit_begin(&r, 11);
    inner = rd_limit_begin(&r, 3);
    // Skip 3, read 4 and skip 4 use the chunk's 11 bytes exactly, and the byte after the chunk can
    // still be read.
    EXPECT_TRUE(rd_skip(&r, 3));
    EXPECT_TRUE(rd_limit_end(&r, inner));
    EXPECT_EQ(rd_u32(&r), 0x12345678u);
    EXPECT_TRUE(rd_skip(&r, 4));
    EXPECT_TRUE(rd_limit_end(&r, chunk));
    EXPECT_EQ(rd_u8(&r), 0x00);
}

TEST(Reader, StreamIsBoundedByTheFileFromItsPosition)
{
    TempDir dir;
    std::string path = dir.write("data.bin", std::string(reinterpret_cast<const char*>(kBytes), sizeof kBytes));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 1, SEEK_SET);
    ByteReader r;
    // The stream was moved to offset 1, so the reader is bounded by the 14 bytes from there to the
    // end.
    rd_init_stream(&r, f);
    EXPECT_EQ(rd_left(&r), sizeof kBytes - 1);
    u64 outer = rd_limit_begin(&r, 6);
    EXPECT_EQ(rd_u16(&r), 0x1234);
    EXPECT_EQ(rd_u32(&r), 0x12345678u);
    EXPECT_TRUE(rd_limit_end(&r, outer));

    // Someone else reads from the stream directly; the reader picks it up.
    u8 b[4];
    ASSERT_EQ(std::fread(b, 1, 4, f), 4u);
    // The direct fread moved the stream to offset 11; after rd_resync the reader counts from
    // there, so 4 bytes are left.
    rd_resync(&r);
    EXPECT_EQ(rd_left(&r), 4u);
    // A range past the end of the file fails the reader and hands back the limit already in force.
    EXPECT_EQ(rd_limit_begin(&r, 1000), r.limit) << "a range beyond the file";
    EXPECT_TRUE(r.failed);
    std::fclose(f);

    rd_init_stream(&r, nullptr);
    EXPECT_TRUE(r.failed);
}

// The small stream reads: null streams read nothing, short reads zero their
// output and report it.
TEST(FileRead, ShortAndNullStreams)
{
    TempDir dir;
    std::string path = dir.write("three.bin", "\x01\x02\x03");
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);

    u16 w16 = 0xAAAA;
    u32 w32 = 0xAAAAAAAA;
    u8 b = 0xAA;
    u8 buf[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_FALSE(file_read_u32(f, &w32));
    EXPECT_EQ(w32, 0u) << "three bytes cannot make a word";
    std::rewind(f);
    // file_read_bytes is all or nothing: a short read returns 0, not 3, and zeroes the buffer.
    EXPECT_EQ(file_read_bytes(f, buf, 4), 0u);
    EXPECT_EQ(std::memcmp(buf, "\0\0\0\0", 4), 0);
    std::rewind(f);
    EXPECT_TRUE(file_read_u16(f, &w16));
    EXPECT_EQ(w16, 0x0201);
    EXPECT_EQ(file_read_u8(f, &b), 1u);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(file_read_u8(f, &b), 0u);
    EXPECT_EQ(b, 0);
    EXPECT_FALSE(file_read_u16(f, &w16));
    EXPECT_EQ(w16, 0);
    std::rewind(f);
    // file_skip returns 0 on success and -1 when fewer bytes remain. The failed skip does not move
    // the stream, so the third byte is still the next one read.
    EXPECT_EQ(file_skip(f, 2), 0);
    EXPECT_EQ(file_skip(f, 2), -1) << "one byte is left";
    EXPECT_EQ(file_read_u8(f, &b), 1u);
    EXPECT_EQ(b, 3);
    std::fclose(f);

    w16 = 7;
    w32 = 7;
    b = 7;
    // On a null stream every call fails and leaves its output untouched, unlike the end-of-file
    // reads, which write zero.
    EXPECT_EQ(file_read_bytes(nullptr, buf, 4), 0u);
    EXPECT_EQ(file_read_u8(nullptr, &b), 0u);
    EXPECT_FALSE(file_read_u16(nullptr, &w16));
    EXPECT_FALSE(file_read_u32(nullptr, &w32));
    EXPECT_EQ(file_skip(nullptr, 1), -1);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(w16, 7);
    EXPECT_EQ(w32, 7u);
}

}  // namespace
