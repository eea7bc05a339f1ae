// However hostile a data file, loading it may not take the program's peak
// resident memory past 300 MB; on the sample data it peaks at 160 MB, so a
// single load may add at most 140 MB. Each input is loaded in a forked
// child, which reports its resident memory before the load and its peak
// after it; the growth is what is checked, so the test program's own size
// does not count. Under the sanitizers every allocation also costs shadow
// memory and freed blocks wait in quarantine, so the allowance doubles
// there: still far below what an unbounded load takes.
#include "audio/vsd.h"
#include "core/mem_pools.h"
#include "core/rd_reader.h"
#include "platform/plat_movie.h"
#include "render/rimg.h"
#include "render/texbank.h"
#include "tests/fixtures/wad_builder.h"
#if OSTREVANE_HAVE_FFMPEG
#include "tests/fixtures/movie_builder.h"
#endif
#include "tests/game/screen_fixture.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define PEAK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PEAK_SANITIZED 1
#endif
#endif
#ifndef PEAK_SANITIZED
#define PEAK_SANITIZED 0
#endif

namespace {

constexpr long kMb = 1024;  // in the kilobytes getrusage counts
constexpr long kAllowedGrowthKb = (PEAK_SANITIZED ? 2 : 1) * 140 * kMb;

long resident_kb()
{
    long pages = 0, resident = 0;
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct Peak {
    long before_kb = -1;
    long peak_kb = -1;
};

// Runs `load` in a child and reports its resident memory before and its
// peak after; -1 when the child did not finish.
Peak peak_of(const std::function<void()>& load)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // A load that runs away must not take the machine with it; the
        // sanitizers reserve their shadow as address space, so there the
        // growth check alone stands.
        if (!PEAK_SANITIZED) {
            rlimit as{};
            long long vm = 0;
            if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(f, "%lld", &vm) != 1)
                    vm = 0;
                std::fclose(f);
            }
            as.rlim_cur = as.rlim_max = rlim_t(vm * sysconf(_SC_PAGESIZE) + (2LL << 30));
            setrlimit(RLIMIT_AS, &as);
        }
        Peak p;
        p.before_kb = resident_kb();
        load();
        rusage ru{};
        getrusage(RUSAGE_SELF, &ru);
        p.peak_kb = ru.ru_maxrss;
        ssize_t n = write(fds[1], &p, sizeof p);
        _exit(n == sizeof p ? 0 : 1);
    }
    close(fds[1]);
    Peak p;
    if (pid < 0 || read(fds[0], &p, sizeof p) != sizeof p)
        p = {};
    close(fds[0]);
    int status = 0;
    if (pid > 0)
        waitpid(pid, &status, 0);
    return p;
}

struct Input {
    const char* name;
    std::function<void()> load;
};

struct PeakMemory : ScreenFixture {
    void SetUp() override
    {
        ScreenFixture::SetUp();
        ASSERT_NE(mem_level_create(), nullptr);
        open_screen(640, 480);
    }
    void TearDown() override
    {
        texbank_clear();
        mem_level_destroy();
        ScreenFixture::TearDown();
    }

    static void check(const std::vector<Input>& inputs)
    {
        for (const Input& in : inputs) {
            SCOPED_TRACE(in.name);
            Peak p = peak_of(in.load);
            ASSERT_GE(p.peak_kb, 0) << "the load did not finish";
            long growth = p.peak_kb - p.before_kb;
            std::printf("[ peak     ] %-56s peak %6ld MB, +%6ld MB\n", in.name, p.peak_kb / kMb, growth / kMb);
            EXPECT_LE(growth, kAllowedGrowthKb);
        }
    }
};

// The loader and the build of a texture bank, as the level loader runs them.
void load_bank(const Bytes& b)
{
    ByteReader r;
    rd_init_memory(&r, b.data.data(), b.size());
    if (texbank_load_file(&r, static_cast<u32>(b.size())))
        texbank_parse();
}

// Pages of 256 x 256 run-length texels whose streams are empty: each costs
// its decoded texels and a software page, and the file nothing.
Bytes empty_pages(u32 count)
{
    TextBankBuilder t;
    for (u32 i = 0; i < count; ++i)
        t.page_rle(256, 256, Bytes{});
    return t.build();
}

// One 8-bit page whose whole-page texture has `cycles` palette cycles of
// 256 steps: each would become 256 new pages on the software device.
Bytes cycling_pages(u32 cycles)
{
    TextBankBuilder t;
    std::vector<u16> colours(256, 0x7FFF);
    t.palette_of(1, colours);
    t.page8(256, 256, std::vector<u8>(256 * 256, 1)).texture(0, 0, 0, 0, 255, 0, 255);
    for (u32 i = 0; i < cycles; ++i)
        t.cycle(0, 0, 1, 0, 255);
    return t.build();
}

TEST_F(PeakMemory, TextureBanks)
{
    check({
        {"texture bank: as many empty run-length pages as the cap", [] { load_bank(empty_pages(kBankMaxPages)); }},
        {"texture bank: 4,096 empty run-length pages", [] { load_bank(empty_pages(4096)); }},
        {"texture bank: 65,535 empty run-length pages", [] { load_bank(empty_pages(65535)); }},
        {"texture bank: 64 palette cycles of 256 pages", [] { load_bank(cycling_pages(64)); }},
    });
}

// Run-length raw images, uploaded as the level loader does at its end.
void load_raw_images(u32 count, u32 side)
{
    RawImagesBuilder b;
    for (u32 i = 0; i < count; ++i)
        b.rle(side, side, Bytes{});
    Bytes chunk = b.build();
    ByteReader r;
    rd_init_memory(&r, chunk.data.data(), chunk.size());
    if (rimg_read_chunk(&r))
        rimg_upload();
}

TEST_F(PeakMemory, RawImages)
{
    check({
        {"raw images: 256 empty run-length images of 1024 x 1024", [] { load_raw_images(256, 1024); }},
    });
}

u32 png_crc(const u8* p, size_t n)
{
    u32 c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k)
            c = c >> 1 ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

void png_chunk(std::string* out, const char* tag, const std::string& body)
{
    auto be32 = [](u32 v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    std::string typed = std::string(tag, 4) + body;
    *out += be32(u32(body.size())) + typed + be32(png_crc(reinterpret_cast<const u8*>(typed.data()), typed.size()));
}

// A still picture's header claiming 16,000 x 16,000 RGBA texels, with an
// empty compressed body.
std::string huge_png()
{
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr = {0, 0, 0x3E, char(0x80), 0, 0, 0x3E, char(0x80), 8, 6, 0, 0, 0};
    png_chunk(&png, "IHDR", ihdr);
    png_chunk(&png, "IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
    png_chunk(&png, "IEND", "");
    return png;
}

void play_movie(const std::string& path)
{
    PlatMovie* m = nullptr;
    if (plat_movie_open(path.c_str(), &m) != PLAT_OK)
        return;
    std::vector<u16> pixels(64 * 48);
    PlatMovieTarget t{reinterpret_cast<u8*>(pixels.data()), 64 * 2, 64, 48, {}};
    t.format.bit_count = 16;
    t.format.r_mask = 0xF800;
    t.format.g_mask = 0x7E0;
    t.format.b_mask = 0x1F;
    for (int i = 0; i < 4 && plat_movie_next_frame(m, &t) == MOVIE_FRAME; ++i) {
    }
    plat_movie_close(m);
}

TEST_F(PeakMemory, Movies)
{
    dir.write("huge.dat", huge_png());
    std::string png = dir.file("huge.dat");
    std::vector<Input> inputs = {
        {"movie: a still picture of 16,000 x 16,000", [png] { play_movie(png); }},
    };
#if OSTREVANE_HAVE_FFMPEG
    // Its third and last picture runs on: gathered whole, it would take
    // the run-on's size twice over.
    MovieSpec spec;
    spec.width = 160;
    spec.height = 120;
    spec.frames = 3;
    spec.paint = [](u32, u32 x, u32) { return x < 80 ? 0x2040C0u : 0xC04020u; };
    std::string run_on = dir.file("runon.dat");
    ASSERT_TRUE(movie_write_run_on(run_on, spec, u64{128} << 20));
    inputs.push_back({"movie: a 160 x 120 picture running on for 128 MB", [run_on] { play_movie(run_on); }});
#endif
    check(inputs);
}

// A WAV header before `bytes` of 8-bit mono samples; the file is sparse, so
// it costs the disk nothing.
std::string sparse_wav(TempDir& dir, const char* name, u32 bytes)
{
    Bytes h;
    h.append(bytes_of("RIFF")).u32_(36 + bytes).append(bytes_of("WAVEfmt ")).u32_(16);
    h.u16_(1).u16_(1).u32_(22050).u32_(22050).u16_(1).u16_(8);
    h.append(bytes_of("data")).u32_(bytes);
    dir.write(name, h.str());
    std::string path = dir.file(name);
    if (truncate(path.c_str(), off_t(h.size()) + bytes) != 0)
        return "";
    return path;
}

TEST_F(PeakMemory, SoundFiles)
{
    // Just under the size cap: the file and its samples are held at once.
    std::string fits = sparse_wav(dir, "fits.wav", (40u << 20) - 64);
    std::string wav = sparse_wav(dir, "long.wav", 200u << 20);
    ASSERT_FALSE(fits.empty() || wav.empty());
    auto load = [](const std::string& path) {
        return [path] {
            _VSD_Init();
            _VSD_UnloadFile(_VSD_LoadFile(path.c_str(), 0));
        };
    };
    check({
        {"sound file: 40 MB of 8-bit samples", load(fits)},
        {"sound file: 200 MB of 8-bit samples", load(wav)},
    });
}

}  // namespace
