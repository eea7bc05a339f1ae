// The display layer's surface work on a 640 x 480 frame of the 16-bit mode,
// on the headless back end: the present of the software device (its frame
// copied to the back buffer, then flipped through the gamma ramp), a whole
// fill, a keyed stretch, and beside them a memcpy of the frame's bytes, the
// yardstick for all three.
#include "platform/headless/plat_display_headless.h"
#include "platform/plat_display.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr u32 kWidth = 640, kHeight = 480;

// The mode, its flip chain and a render target; torn down when it goes.
struct Screen {
    PlatDriver* driver = nullptr;
    PlatSurface* primary = nullptr;
    PlatSurface* back = nullptr;
    PlatSurface* target = nullptr;

    explicit Screen(bool rgb555)
    {
        headless_display_reset();
        HeadlessDriver tree = headless_software_driver(1024, 768);
        if (rgb555)
            for (PlatSurfaceDesc& mode : tree.modes)
                mode.format = headless_rgb_format(16, 0x7C00, 0x03E0, 0x001F, 0);
        headless_display_set_drivers({tree});
        plat_display_start();
        plat_driver_create(nullptr, &driver);
        plat_set_display_mode(driver, kWidth, kHeight, 16, 60);
        PlatSurfaceDesc desc{};
        desc.flags = SD_CAPS | SD_BACKBUFFERS;
        desc.caps = SC_PRIMARY | SC_FLIP | SC_COMPLEX;
        desc.back_buffers = 1;
        plat_surface_create(driver, desc, &primary);
        plat_surface_back_buffer(primary, &back);
        target = surface(kWidth, kHeight);
        // A frame that is not all one value.
        PlatLock lock;
        if (target && plat_surface_lock(target, true, &lock) == PLAT_OK) {
            for (u32 i = 0; i < lock.pitch * lock.height; ++i)
                lock.bits[i] = static_cast<u8>(i * 7 + (i >> 9));
            plat_surface_unlock(target);
        }
    }
    ~Screen()
    {
        plat_driver_release(driver);
        plat_display_stop();
    }
    PlatSurface* surface(u32 w, u32 h)
    {
        PlatSurfaceDesc desc{};
        desc.flags = SD_WIDTH | SD_HEIGHT | SD_CAPS;
        desc.width = w;
        desc.height = h;
        desc.caps = SC_OFFSCREEN | SC_3DDEVICE | SC_SYSTEMMEMORY;
        PlatSurface* s = nullptr;
        return driver && plat_surface_create(driver, desc, &s) == PLAT_OK ? s : nullptr;
    }
    bool ready() const { return back && target; }
};

// A memcpy of one frame's bytes between two buffers.
void BM_FrameMemcpy(benchmark::State& state)
{
    std::vector<u8> from(std::size_t{kWidth} * kHeight * 2, 1), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<i64>(state.iterations() * from.size()));
}
BENCHMARK(BM_FrameMemcpy);

// Arguments: 1 for RGB 555 (else 565), 1 for a ramp that is not the
// identity (brighter, as the colour menu makes it).
void BM_Present(benchmark::State& state)
{
    Screen screen(state.range(0) != 0);
    if (!screen.ready()) {
        state.SkipWithError("no 640 x 480 screen");
        return;
    }
    if (state.range(1)) {
        PlatGammaRamp ramp;
        for (u32 i = 0; i < 256; ++i)
            ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<u16>(i < 128 ? i * 2 * 257 : 0xFFFF);
        plat_gamma_set(screen.primary, ramp, 0);
    }
    for (auto _ : state) {
        plat_surface_blt(screen.back, nullptr, screen.target, nullptr, 0);
        plat_flip(screen.primary, screen.back, true);
    }
    state.SetBytesProcessed(static_cast<i64>(state.iterations() * std::size_t{kWidth} * kHeight * 2));
}
BENCHMARK(BM_Present)->ArgsProduct({{0, 1}, {0, 1}});

// The frame's clear.
void BM_Fill(benchmark::State& state)
{
    Screen screen(false);
    if (!screen.ready()) {
        state.SkipWithError("no 640 x 480 screen");
        return;
    }
    for (auto _ : state)
        plat_surface_fill(screen.target, nullptr, 0x1234);
    state.SetBytesProcessed(static_cast<i64>(state.iterations() * std::size_t{kWidth} * kHeight * 2));
}
BENCHMARK(BM_Fill);

// A 320 x 240 picture stretched over the frame with a colour key, as a
// movie frame or a keyed picture is.
void BM_KeyedStretch(benchmark::State& state)
{
    Screen screen(false);
    PlatSurface* picture = screen.surface(kWidth / 2, kHeight / 2);
    if (!screen.ready() || !picture) {
        state.SkipWithError("no 640 x 480 screen");
        return;
    }
    plat_surface_blt(picture, nullptr, screen.target, nullptr, 0);
    plat_surface_set_color_key(picture, 0, 0x0FFF);
    for (auto _ : state)
        plat_surface_blt(screen.target, nullptr, picture, nullptr, BLT_KEYSRC);
    state.SetBytesProcessed(static_cast<i64>(state.iterations() * std::size_t{kWidth} * kHeight * 2));
}
BENCHMARK(BM_KeyedStretch);

}  // namespace
