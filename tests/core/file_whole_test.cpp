/*
 * Tests file_read_rest, which takes an open stdio stream and returns in a FileBytes every byte
 * from the stream's current position to its end. It fails with an empty result when more than the
 * cap is left. Regular files and pipes run through one table, with the pipe filled by a second
 * thread.
 */
#include "core/file_whole.h"
#include "tests/fixtures/temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<u8> pattern(size_t n)
{
    std::vector<u8> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<u8>(i * 7 + i / 251);
    return v;
}

// The rest of a regular file from its position and of a pipe (no size to
// ask, read in growing pieces: sizes around the first piece of 64 KB), each
// refused when more than the cap is left.
TEST(FileWhole, ReadsTheRestOfAFileOrAPipeWithinTheCap)
{
    struct Case {
        const char* what;
        bool pipe;
        size_t size;
        size_t skip;  // bytes read from the stream before
        u64 cap;
        bool ok;
    };
    // The cap counts what is left from the position: the 1000-byte file with 10 bytes already read
    // has 990 left, exactly the cap, and passes.
    const Case cases[] = {
        {"file from its start", false, 1000, 0, 1 << 20, true},
        {"file from its middle", false, 1000, 300, 1 << 20, true},
        {"file read to its end", false, 1000, 1000, 1 << 20, true},
        {"empty file", false, 0, 0, 1 << 20, true},
        {"file exactly at the cap", false, 1000, 0, 1000, true},
        {"file over the cap", false, 1000, 0, 999, false},
        {"file over the cap from the start, within it from its position", false, 1000, 10, 990, true},
        {"pipe under one piece", true, 100, 0, 1 << 20, true},
        {"pipe of exactly one piece", true, 64 * 1024, 0, 1 << 20, true},
        {"pipe over several pieces", true, 300 * 1024 + 5, 3, 1 << 20, true},
        {"empty pipe", true, 0, 0, 1 << 20, true},
        {"pipe at the cap", true, 200 * 1024, 0, 200 * 1024, true},
        {"pipe over the cap", true, 200 * 1024 + 1, 0, 200 * 1024, false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<u8> bytes = pattern(c.size);
        std::FILE* f = nullptr;
        std::thread writer;
        if (c.pipe) {
            int fds[2];
            ASSERT_EQ(pipe(fds), 0);
            f = fdopen(fds[0], "rb");
            // A pipe holds only a limited amount, so the bytes are written from another thread
            // while this one reads; closing the write end gives the reader its end of stream.
            writer = std::thread([&bytes, fd = fds[1]] {
                size_t done = 0;
                while (done < bytes.size()) {
                    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
                    if (n <= 0)
                        break;
                    done += static_cast<size_t>(n);
                }
                close(fd);
            });
        } else {
            std::string path = dir.write("data.bin", std::string(bytes.begin(), bytes.end()));
            f = std::fopen(path.c_str(), "rb");
        }
        ASSERT_NE(f, nullptr);
        std::vector<u8> head(c.skip);
        // These reads go through the same stream, so file_read_rest must begin at the stream's
        // position, after bytes that stdio may already hold in its buffer.
        ASSERT_EQ(std::fread(head.data(), 1, c.skip, f), c.skip);
        FileBytes out;
        bool ok = file_read_rest(f, c.cap, &out);
        if (c.pipe) {
            // A refused pipe is drained so that its writer can finish.
            std::vector<u8> sink(4096);
            while (std::fread(sink.data(), 1, sink.size(), f) > 0) {
            }
            // The thread is joined on each pass: bytes is captured by reference, and a joinable
            // std::thread destroyed at the end of the pass would call std::terminate.
            writer.join();
        }
        std::fclose(f);
        EXPECT_EQ(ok, c.ok);
        // A refusal leaves nothing behind: size 0 and no buffer.
        if (!c.ok) {
            EXPECT_EQ(out.size, 0u);
            EXPECT_EQ(out.data, nullptr);
            continue;
        }
        ASSERT_EQ(out.size, c.size - c.skip);
        // memcmp is skipped for an empty result, whose data may be null.
        EXPECT_TRUE(out.size == 0 || std::memcmp(out.data.get(), bytes.data() + c.skip, out.size) == 0);
    }
}

TEST(FileWhole, NullStreamGivesNothing)
{
    FileBytes out;
    EXPECT_FALSE(file_read_rest(nullptr, 100, &out));
    EXPECT_EQ(out.size, 0u);
}

}  // namespace
