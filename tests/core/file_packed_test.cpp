/*
 * Tests the packed-picture path. lz_decode turns a token stream into exactly the asked number of
 * bytes, and file_load_packed checks a file's header, reads its body and decodes it into a caller
 * buffer, returning the unpacked size or 0. Table-driven cases cover each token kind and each way
 * a header or body can be wrong. A local greedy encoder checks that what it produces decodes back.
 * The last tests bound the memory a lying header can cost and show that a pipe is refused before
 * any read.
 */
#include "core/file_packed.h"
#include "tests/fixtures/hang_alarm.h"
#include "tests/fixtures/packed_fixture.h"
#include "tests/fixtures/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<u8>;

Bytes bytes(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

TEST(LzDecode, Tokens)
{
    struct Case {
        const char* what;
        Bytes body;
        u32 size;
        bool ok;
        std::string out;  // the bytes written, when ok
    };
    // Token format, as the encoder below writes it: a byte under 0x80 counts the literal bytes
    // that follow it; a byte with the top bit set starts a two-byte big-endian word whose bits
    // 12-14 hold length minus 3 and whose low 12 bits hold the distance back. So 0x80 0x03 copies
    // 3 bytes from 3 back, turning "abc" into "abcabc", and 0xF0 0x01 copies 10 bytes from 1 back,
    // repeating the single 'x'.
    const Case cases[] = {
        {"literal run then copy", {0x03, 'a', 'b', 'c', 0x80, 0x03}, 6, true, "abcabc"},
        {"overlapping copy of length 10", {0x01, 'x', 0xF0, 0x01}, 11, true, std::string(11, 'x')},
        {"size 0 decodes nothing", {0x03, 'a', 'b', 'c'}, 0, true, ""},
        {"empty run", {0x00, 0x01, 'q'}, 1, true, "q"},
        {"run stops at the size", {0x05, 'a', 'b', 'c', 'd', 'e'}, 3, true, "abc"},
        {"copy stops at the size", {0x01, 'x', 0xF0, 0x01}, 4, true, "xxxx"},
        {"short literal run", {0x03, 'a', 'b'}, 3, false, ""},
        {"body ends before the size", {0x01, 'a'}, 2, false, ""},
        {"copy without its second byte", {0x01, 'a', 0x80}, 4, false, ""},
        {"copy from offset 0", {0x01, 'a', 0x80, 0x00}, 4, false, ""},
        {"copy from before the start", {0x01, 'a', 0x80, 0x02}, 4, false, ""},
        {"copy as the first token", {0x80, 0x01}, 3, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The buffer is 16 bytes of 0xEE, more than any case's size, so a byte written past the
        // size shows as a changed 0xEE.
        Bytes out(16, 0xEE);
        // Failing cases assert only the result; what they left in the buffer is not checked.
        EXPECT_EQ(lz_decode(c.body.data(), static_cast<u32>(c.body.size()), out.data(), c.size), c.ok);
        if (c.ok) {
            EXPECT_EQ(std::string(out.begin(), out.begin() + c.size), c.out);
            EXPECT_EQ(out[c.size], 0xEE) << "nothing past the size";
        }
    }
}

// A greedy encoder: the longest match within the window (at least 3 bytes),
// else a literal byte; literal bytes gather into runs of up to 127.
Bytes lz_encode(const Bytes& in)
{
    Bytes out;
    Bytes run;
    auto flush = [&] {
        if (run.empty())
            return;
        out.push_back(static_cast<u8>(run.size()));
        out.insert(out.end(), run.begin(), run.end());
        run.clear();
    };
    // Each position tries every distance from 1 to 4095, the largest a 12-bit field holds, and
    // keeps the first longest match, which is the nearest one.
    size_t pos = 0;
    while (pos < in.size()) {
        size_t best_len = 0;
        size_t best_off = 0;
        for (size_t off = 1; off <= 4095 && off <= pos; off++) {
            size_t len = 0;
            // The compared byte may lie inside the match being built (len past off), which is the
            // overlapping copy the decoder must repeat; 10 is the longest length three bits can
            // hold, 7 + 3.
            while (len < 10 && pos + len < in.size() && in[pos + len] == in[pos + len - off])
                len++;
            if (len > best_len) {
                best_len = len;
                best_off = off;
            }
        }
        if (best_len >= 3) {
            flush();
            // Length 10 at distance 1 gives 0x8000 | 7 << 12 | 1 = 0xF001, the bytes 0xF0 0x01
            // used in the decode tests.
            u32 w = 0x8000 | static_cast<u32>(best_len - 3) << 12 | static_cast<u32>(best_off);
            out.push_back(static_cast<u8>(w >> 8));
            out.push_back(static_cast<u8>(w));
            pos += best_len;
        } else {
            run.push_back(in[pos++]);
            // A run is cut at 127 so that its count byte stays below 0x80 and is not read as a
            // copy.
            if (run.size() == 127)
                flush();
        }
    }
    flush();
    return out;
}

TEST(LzDecode, RoundTripThroughAGreedyEncoder)
{
    Bytes mixed;
    u32 seed = 12345;
    for (int i = 0; i < 6000; i++) {
        // A fixed linear congruential seed makes the input the same on every run; the top byte of
        // the state serves as noise.
        seed = seed * 1103515245 + 12345;
        // Runs, repeats far back and noise.
        mixed.push_back(i % 700 < 300 ? static_cast<u8>(i / 40) : static_cast<u8>(seed >> 24));
    }
    // The inputs cover a single literal, a 500-byte run made of chained length-10 copies, text
    // with repeats, and 6,000 bytes of 40-byte runs mixed with noise.
    const Bytes inputs[] = {bytes("a"), bytes(std::string(500, 'z')), bytes("the cat sat on the mat; the cat sat."), mixed};
    for (const Bytes& in : inputs) {
        Bytes packed = lz_encode(in);
        Bytes out(in.size());
        ASSERT_TRUE(lz_decode(packed.data(), static_cast<u32>(packed.size()), out.data(), static_cast<u32>(out.size())));
        EXPECT_EQ(out, in);
    }
}

TEST(FileLoadPacked, HeaderAndBodyChecks)
{
    // Decodes to "abcabc": three literals, then a 3-byte copy from 3 back.
    const Bytes body = {0x03, 'a', 'b', 'c', 0x80, 0x03};
    struct Case {
        const char* what;
        Bytes file;
        u32 capacity;
        u32 result;
    };
    // Going by the case names, packed_file's third argument is the unpacked size and its fourth
    // the body size the header claims. An unpacked size above the capacity, or of 0, is refused
    // just as a bad magic or a bad body is.
    const Case cases[] = {
        {"packed", packed_file(kPackedMagic1, kPackedMagic2, 6, 6, body), 6, 6},
        {"wrong first magic", packed_file(0x89AF9818, kPackedMagic2, 6, 6, body), 6, 0},
        {"first magic alone", Bytes{0x17, 0x98, 0xAF, 0x89}, 6, 0},
        {"wrong second magic", packed_file(kPackedMagic1, 0x12D142FF, 6, 6, body), 6, 0},
        {"unpacked size beyond the buffer", packed_file(kPackedMagic1, kPackedMagic2, 6, 6, body), 5, 0},
        {"body shorter than the header says", packed_file(kPackedMagic1, kPackedMagic2, 6, 7, body), 6, 0},
        {"corrupt body", packed_file(kPackedMagic1, kPackedMagic2, 6, 4, Bytes{0x01, 'a', 0x80, 0x05}), 6, 0},
        {"unpacked size 0", packed_file(kPackedMagic1, kPackedMagic2, 0, 0, {}), 6, 0},
        {"header cut short", Bytes{0x17, 0x98, 0xAF, 0x89, 0xFE, 0x42, 0xD1, 0x12, 0, 0, 0, 0, 6, 0}, 6, 0},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = dir.write("picture.cor", std::string(c.file.begin(), c.file.end()));
        Bytes out(8, 0);
        EXPECT_EQ(file_load_packed(path.c_str(), out.data(), c.capacity), c.result);
        if (c.result) {
            EXPECT_EQ(std::string(out.begin(), out.begin() + 6), "abcabc");
        }
    }
    u8 out[4];
    EXPECT_EQ(file_load_packed(dir.file("absent.cor").c_str(), out, sizeof out), 0u);
}

// ru_maxrss is the process's peak resident size, in kilobytes on Linux, and it never falls, so a
// difference across a call shows only a rise in the peak during that call.
i64 peak_rss_kb()
{
    rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

TEST(FileLoadPacked, AFileIsBoundedByWhatItHoldsNotByItsHeader)
{
    const Bytes body = {0x03, 'a', 'b', 'c', 0x80, 0x03};
    // 256 MB claimed: read into memory first, the claim would be allocated
    // and (the file ending early) cleared.
    constexpr u32 kClaim = 256u << 20;
    struct Case {
        const char* what;
        Bytes file;
        u32 result;
    };
    // Once 6 bytes are decoded, further bytes do not matter, whether they lie past the body or
    // within the claimed size. A huge claimed size with a short file must fail without the claim
    // being allocated.
    const Case cases[] = {
        {"whole body", packed_file(kPackedMagic1, kPackedMagic2, 6, 6, body), 6},
        {"body and more than its size", packed_file(kPackedMagic1, kPackedMagic2, 6, 6, Bytes{0x03, 'a', 'b', 'c', 0x80, 0x03, 9, 9}), 6},
        {"body with a trailing token", packed_file(kPackedMagic1, kPackedMagic2, 6, 7, Bytes{0x03, 'a', 'b', 'c', 0x80, 0x03, 0x00}), 6},
        {"huge packed size, short file", packed_file(kPackedMagic1, kPackedMagic2, 6, kClaim, body), 0},
        {"corrupt body", packed_file(kPackedMagic1, kPackedMagic2, 6, 4, Bytes{0x01, 'a', 0x80, 0x05}), 0},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = dir.write("packed", std::string(c.file.begin(), c.file.end()));
        Bytes out(8, 0);
        i64 before = peak_rss_kb();
        EXPECT_EQ(file_load_packed(path.c_str(), out.data(), 8), c.result);
        // 64 * 1024 kilobytes is 64 MB, a quarter of kClaim.
        EXPECT_LT(peak_rss_kb() - before, 64 * 1024) << "kilobytes more at the peak";
        if (c.result) {
            EXPECT_EQ(std::string(out.begin(), out.begin() + 6), "abcabc");
        }
    }
}

// A pipe is no file to read a picture from: refused at once, never read or
// waited on.
TEST(FileLoadPacked, APipeIsRefusedUnread)
{
    const HangAlarm hang;  // a read that waits on the pipe ends the test program
    const Bytes file = packed_file(kPackedMagic1, kPackedMagic2, 6, 6, {0x03, 'a', 'b', 'c', 0x80, 0x03});
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The write end stays open, so a read past the bytes written here would block for good.
    ASSERT_EQ(write(fds[1], file.data(), file.size()), static_cast<ssize_t>(file.size()));
    Bytes out(8, 0);
    // The /proc/self/fd path names the pipe's read end, so the pipe reaches file_load_packed as a
    // path like any file.
    EXPECT_EQ(file_load_packed(("/proc/self/fd/" + std::to_string(fds[0])).c_str(), out.data(), 8), 0u);
    char first;
    // The first byte is still in the pipe, which shows the load consumed none of it.
    EXPECT_EQ(read(fds[0], &first, 1), 1);
    EXPECT_EQ(static_cast<u8>(first), kPackedMagic1 & 0xFF) << "nothing was read from it";
    close(fds[0]);
    close(fds[1]);
}

}  // namespace
