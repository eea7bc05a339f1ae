// The display layer shared by every back end: driver records, surfaces in
// memory, blits, present through the gamma ramp.
#include "platform/gl/plat_gl.h"
#include "platform/plat_display_backend.h"
#include "platform/plat_failure.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

// Maps a bit count to its single DB_* bit, e.g. 16 gives DB_16; any count other than 8, 16, 24 or
// 32 gives 0, which matches no depth.
u32 plat_depth_bit(u32 bits)
{
    switch (bits) {
    case 8: return DB_8;
    case 16: return DB_16;
    case 24: return DB_24;
    case 32: return DB_32;
    default: return 0;
    }
}

// Position of the mask's lowest set bit, e.g. 0x07E0 gives 5; an empty mask gives 0 rather than
// the 32 that countr_zero returns for it.
static u32 mask_shift(u32 mask)
{
    return mask ? static_cast<u32>(std::countr_zero(mask)) : 0;
}

static u32 mask_width(u32 mask)
{
    return static_cast<u32>(std::popcount(mask));
}

// Keeps the top bits of an 8-bit channel, as many as the mask is wide, and moves them into place:
// 0xFF into 0xF800 is 0xFF >> 3 = 0x1F, shifted left 11 = 0xF800. A mask wider than 8 bits shifts
// left instead and pads with zeros; an empty mask packs to 0.
static u32 pack_channel(u32 c8, u32 mask)
{
    u32 width = mask_width(mask);
    if (width == 0)
        return 0;
    u32 v = width >= 8 ? c8 << (width - 8) : c8 >> (8 - width);
    return (v << mask_shift(mask)) & mask;
}

// Widens a channel to 8 bits by repeating its top bits, so packing the
// result again gives the same value.
static u32 expand_channel(u32 pixel, u32 mask)
{
    u32 width = mask_width(mask);
    if (width == 0)
        return 0;
    u32 v = (pixel & mask) >> mask_shift(mask);
    // A channel 8 or more bits wide keeps only its top 8 bits.
    if (width >= 8)
        return v >> (width - 8);
    u32 out = 0;
    // Lays copies of the value from bit 8 - width downwards until the low bits are covered. Width
    // 5, value 0x1F: bit 3 gives 0xF8 and bit -2 gives 0x07, 0xFF in all; value 0x10 gives 0x80 |
    // 0x04 = 0x84. Width 6 steps through 2 and -4; width 1 fills all eight bits.
    for (i32 bit = 8 - static_cast<i32>(width); bit > -static_cast<i32>(width); bit -= static_cast<i32>(width))
        out |= bit >= 0 ? v << bit : v >> -bit;
    return out & 0xFF;
}

// Only the low byte of each input channel is used, and no alpha is packed.
u32 plat_pack_rgb(u32 r, u32 g, u32 b, const PlatPixelFormat& format)
{
    return pack_channel(r & 0xFF, format.r_mask) | pack_channel(g & 0xFF, format.g_mask) |
           pack_channel(b & 0xFF, format.b_mask);
}

// The result is 0xAARRGGBB, and a layout with no alpha mask reads as opaque 0xFF: in 565, 0xF800
// unpacks to 0xFFFF0000.
u32 plat_unpack_argb(u32 pixel, const PlatPixelFormat& format)
{
    u32 a = format.a_mask ? expand_channel(pixel, format.a_mask) : 0xFF;
    return a << 24 | expand_channel(pixel, format.r_mask) << 16 | expand_channel(pixel, format.g_mask) << 8 |
           expand_channel(pixel, format.b_mask);
}

// Surfaces and palettes share this counter, so a serial is unique across both; starting at 1 means
// no record is given serial 0.
static u64 sNextSerial = 1;

// Surfaces whose driver went while a holder still held them (a display
// reopen): each stays until its holder releases it, or until the display
// stops, so that no holder is left with a pointer the reopen freed. The
// list is never destroyed, so what it holds is never lost at exit.
static std::vector<PlatSurface*>& detached_surfaces()
{
    static auto* list = new std::vector<PlatSurface*>;
    return *list;
}

// The list a surface is on: its driver's, or the detached ones.
static std::vector<PlatSurface*>& surface_list(const PlatSurface* s)
{
    return s->driver ? s->driver->surfaces : detached_surfaces();
}

void plat_surface_settle(PlatSurface* surface)
{
    // read_back is cleared before it runs, so if the callback reaches settle again for this
    // surface it finds nothing left to run.
    if (surface && surface->read_back) {
        void (*read_back)(PlatSurface*) = surface->read_back;
        surface->read_back = nullptr;
        read_back(surface);
    }
}

bool plat_display_start()
{
    return plat_be_start();
}

void plat_display_stop()
{
    // Nothing can draw or hold a surface past this point.
    for (PlatSurface* s : detached_surfaces())
        delete s;
    detached_surfaces().clear();
    // The back end stops only after every detached surface has been freed and the list emptied.
    plat_be_stop();
}

bool plat_computer_name(char* out, std::size_t size)
{
    return plat_be_computer_name(out, size);
}

u32 plat_enum_drivers(PlatDriverEnumFn fn, void* ctx)
{
    return plat_be_enum_drivers(fn, ctx);
}

// Entry i is i * 257, so its top byte is i again (255 * 257 = 65535); through plat_ramp_channel
// the identity ramp leaves every channel as it was.
static void identity_ramp(PlatGammaRamp* ramp)
{
    for (u32 i = 0; i < 256; ++i)
        ramp->red[i] = ramp->green[i] = ramp->blue[i] = static_cast<u16>(i * 257);
}

u32 plat_driver_create(const Guid* guid, PlatDriver** out)
{
    *out = nullptr;
    // A nonzero result from plat_be_fault is returned as is, before anything is allocated, and
    // *out stays null.
    if (u32 r = plat_be_fault(PlatFault::driver_create))
        return r;
    auto* driver = new PlatDriver{};
    // A new driver starts with the identity ramp, so a present before any gamma_set shows pixels
    // as they were drawn.
    identity_ramp(&driver->ramp);
    // On a back-end failure the record is freed here and the caller gets only the code.
    if (u32 r = plat_be_driver_open(driver, guid)) {
        delete driver;
        return r;
    }
    *out = driver;
    return PLAT_OK;
}

void plat_driver_release(PlatDriver* driver)
{
    if (!driver)
        return;
    // What a holder still holds is detached, not freed: lost for good (no
    // restore, lock, blit or device reaches it again; its device copies went
    // with the device), and freed at its holder's release.
    for (PlatSurface* s : driver->surfaces) {
        // A null driver moves the surface to detached_surfaces in surface_list; restore,
        // set_palette and the gamma calls then fail with PLAT_ERR_SURFACE_LOST, and attach fails
        // too.
        s->driver = nullptr;
        s->lost = true;
        s->read_back = nullptr;
        // The links to depth surface and palette are cut, so the detached surface keeps no pointer
        // to records that are released on their own.
        s->zbuffer = nullptr;
        s->palette = nullptr;
        detached_surfaces().push_back(s);
    }
    driver->surfaces.clear();
    // The display mode is put back before the back end closes the driver.
    if (driver->mode_set)
        plat_restore_display_mode(driver);
    plat_be_driver_close(driver);
    delete driver;
}

u32 plat_driver_caps(PlatDriver* driver, PlatDriverCaps* hw, PlatDriverCaps* hel)
{
    return plat_be_driver_caps(driver, hw, hel);
}

u32 plat_enum_devices(PlatDriver* driver, PlatDeviceEnumFn fn, void* ctx)
{
    return plat_be_enum_devices(driver, fn, ctx);
}

u32 plat_enum_zbuffer_formats(PlatDriver* driver, const Guid& device, PlatFormatEnumFn fn, void* ctx)
{
    return plat_be_enum_zbuffer_formats(driver, device, fn, ctx);
}

u32 plat_enum_display_modes(PlatDriver* driver, PlatModeEnumFn fn, void* ctx)
{
    return plat_be_enum_display_modes(driver, fn, ctx);
}

u32 plat_set_cooperative(PlatDriver* driver, bool exclusive)
{
    // The flag is recorded before the back end hears of it; the result is always PLAT_OK.
    driver->exclusive = exclusive;
    plat_be_set_cooperative(driver, exclusive);
    return PLAT_OK;
}

void plat_place_window(PlatDriver* driver)
{
    plat_be_place_window(driver);
}

u32 plat_ramp_channel(u16 entry, u32 mask)
{
    // The entry's top byte is its 8-bit colour: entry 0x8000 gives 0x80, and a 5-bit mask keeps
    // 0x80 >> 3 = 0x10 of it.
    return pack_channel(static_cast<u32>(entry) >> 8, mask);
}

// A pixel of the layout through the ramp, each channel indexing its own
// curve at its 8-bit value.
static u32 ramp_pixel(const PlatGammaRamp& ramp, u32 p, const PlatPixelFormat& f)
{
    // Each channel is widened to 8 bits, used as the index into its own curve, and the curve's
    // entry packed back; alpha bits are dropped.
    return plat_ramp_channel(ramp.red[expand_channel(p, f.r_mask)], f.r_mask) |
           plat_ramp_channel(ramp.green[expand_channel(p, f.g_mask)], f.g_mask) |
           plat_ramp_channel(ramp.blue[expand_channel(p, f.b_mask)], f.b_mask);
}

// The 16-bit to 16-bit table that applies the ramp to a frame of the mode.
static void build_gamma_lut(PlatDriver* driver)
{
    const PlatPixelFormat& f = driver->mode_format;
    // One entry for every possible 16-bit pixel value, including bits the layout leaves unused.
    driver->gamma_lut.assign(65536, 0);
    for (u32 p = 0; p < 65536; ++p)
        driver->gamma_lut[p] = static_cast<u16>(ramp_pixel(driver->ramp, p, f));
    // The bits that carry colour: 0xFFFF in 565, 0x7FFF in 555.
    driver->gamma_keep = static_cast<u16>(f.r_mask | f.g_mask | f.b_mask);
    driver->gamma_plain = true;
    // gamma_plain stays true only when every entry equals its index with the non-colour bits
    // cleared, as the identity ramp gives, because expand_channel's top bits pack back unchanged;
    // present_row can then mask instead of looking up.
    for (u32 p = 0; p < 65536 && driver->gamma_plain; ++p)
        driver->gamma_plain = driver->gamma_lut[p] == (p & driver->gamma_keep);
}

u32 plat_set_display_mode(PlatDriver* driver, u32 width, u32 height, u32 bpp, u32 refresh)
{
    PlatPixelFormat format{};
    // The back end fills the format; on its failure the driver's mode fields keep their earlier
    // values.
    if (u32 r = plat_be_set_display_mode(driver, width, height, bpp, refresh, &format))
        return r;
    driver->mode_set = true;
    driver->mode_width = width;
    driver->mode_height = height;
    driver->mode_bpp = bpp;
    driver->mode_format = format;
    // With presented empty, plat_presented_pixel returns false until the next flip in this mode.
    driver->presented.clear();
    // Only 16-bit modes get a table; 32-bit frames go through the ramp pixel by pixel in
    // present_row.
    if (bpp == 16)
        build_gamma_lut(driver);
    return PLAT_OK;
}

u32 plat_restore_display_mode(PlatDriver* driver)
{
    // The back end is asked only when a mode was set; the flag and the table are cleared either
    // way, and the result is always PLAT_OK.
    if (driver->mode_set)
        plat_be_restore_display_mode(driver);
    driver->mode_set = false;
    driver->gamma_lut.clear();
    return PLAT_OK;
}

// Only flags change and the pixels stay; lock, fill, blit and flip fail with PLAT_ERR_SURFACE_LOST
// until a restore.
void plat_lose_surfaces(PlatDriver* driver)
{
    for (PlatSurface* s : driver->surfaces)
        s->lost = true;
}

u32 plat_restore_all(PlatDriver* driver)
{
    // Only the flag is cleared: the pixels were kept in memory, so they are what each surface
    // holds after the restore.
    for (PlatSurface* s : driver->surfaces)
        s->lost = false;
    return PLAT_OK;
}

// Null when the memory for the pixels is not there: a picture's size comes
// from its file, and the caller's failure path is the answer to that.
static PlatSurface* surface_new(PlatDriver* driver, u32 width, u32 height, u32 caps, const PlatPixelFormat& format)
{
    // The record uses nothrow new and the pixel buffer's bad_alloc is caught below, so no
    // allocation failure leaves this function as an exception.
    auto* s = new (std::nothrow) PlatSurface{};
    if (!s)
        return nullptr;
    s->driver = driver;
    s->desc.size = sizeof(PlatSurfaceDesc);
    s->desc.flags = SD_WIDTH | SD_HEIGHT | SD_PITCH | SD_PIXELFORMAT | SD_CAPS;
    s->desc.width = width;
    s->desc.height = height;
    s->desc.caps = caps;
    s->desc.format = format;
    // A format under 8 bits still counts one byte per pixel for the pitch.
    u32 bytes = std::max<u32>(1, format.bit_count / 8);
    // Rows are rounded up to 4 bytes: 3 pixels at 16 bits are 6 bytes, padded to 8.
    s->desc.pitch = (width * bytes + 3) & ~3u;
    try {
        s->pixels.assign(static_cast<std::size_t>(s->desc.pitch) * height, 0);
        // The push is inside the try, so a failure to grow the driver's list also frees the
        // record.
        driver->surfaces.push_back(s);
    } catch (const std::bad_alloc&) {
        delete s;
        char detail[80];
        std::snprintf(detail, sizeof detail, "out of memory for a %u x %u surface", width, height);
        plat_failure_note("display", detail);
        return nullptr;
    }
    // Only a surface that was fully built takes a serial.
    s->serial = sNextSerial++;
    return s;
}

u32 plat_surface_create(PlatDriver* driver, const PlatSurfaceDesc& desc, PlatSurface** out)
{
    *out = nullptr;
    if (!driver)
        return PLAT_ERR_INVALID;
    if (u32 r = plat_be_fault(PlatFault::surface_create))
        return r;
    // A primary takes its size from the current mode and needs one to be set; the desc's width and
    // height are then not read.
    bool primary = desc.caps & SC_PRIMARY;
    if (primary && !driver->mode_set)
        return PLAT_ERR_GENERIC;
    u32 width = primary ? driver->mode_width : desc.width;
    u32 height = primary ? driver->mode_height : desc.height;
    // Any other surface must say it carries both a width and a height.
    if (!primary && (!(desc.flags & SD_WIDTH) || !(desc.flags & SD_HEIGHT)))
        return PLAT_ERR_INVALID;
    // Bounded so that a pitch and a size always fit in 32 bits.
    if (width == 0 || height == 0 || width > 16384 || height > 16384)
        return PLAT_ERR_INVALID;
    // Without SD_PIXELFORMAT the mode's format is used; either way the check below rejects any bit
    // count other than 8, 16, 24 or 32.
    PlatPixelFormat format = driver->mode_format;
    if (desc.flags & SD_PIXELFORMAT)
        format = desc.format;
    u32 bits = format.bit_count;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return PLAT_ERR_INVALID;
    PlatSurface* s = surface_new(driver, width, height, desc.caps, format);
    if (!s)
        return PLAT_ERR_OUT_OF_MEMORY;
    // However many back buffers are asked for, one is made and the desc records 1.
    if (primary && (desc.flags & SD_BACKBUFFERS) && desc.back_buffers > 0) {
        s->desc.flags |= SD_BACKBUFFERS;
        s->desc.back_buffers = 1;
        // The back buffer keeps the primary's other caps, loses its flip-chain roles and is marked
        // SC_BACKBUFFER.
        u32 back_caps = (desc.caps & ~(SC_PRIMARY | SC_FLIP | SC_COMPLEX)) | SC_BACKBUFFER;
        s->back_buffer = surface_new(driver, width, height, back_caps, format);
        if (!s->back_buffer) {
            // The primary's back_buffer is still null here, so this frees the primary alone.
            plat_surface_release(s);
            return PLAT_ERR_OUT_OF_MEMORY;
        }
    }
    *out = s;
    return PLAT_OK;
}

u32 plat_surface_back_buffer(PlatSurface* primary, PlatSurface** out)
{
    *out = primary ? primary->back_buffer : nullptr;
    // A null primary, or one with no chain, gives PLAT_ERR_GENERIC with *out null.
    return *out ? PLAT_OK : PLAT_ERR_GENERIC;
}

static void surface_free(PlatSurface* s)
{
    // The surface leaves whichever list holds it, its driver's or the detached one, before it is
    // deleted, so no list keeps a freed pointer.
    auto& list = surface_list(s);
    list.erase(std::remove(list.begin(), list.end(), s), list.end());
    delete s;
}

void plat_surface_release(PlatSurface* surface)
{
    if (!surface)
        return;
    // A primary's back buffer is freed first, whatever the check below decides.
    if (surface->back_buffer)
        surface_free(surface->back_buffer);
    // A back buffer is released with its primary, never on its own.
    for (PlatSurface* s : surface_list(surface))
        if (s->back_buffer == surface)
            return;
    surface_free(surface);
}

u32 plat_surface_desc(PlatSurface* surface, PlatSurfaceDesc* out)
{
    *out = surface->desc;
    return PLAT_OK;
}

u32 plat_surface_pixel_format(PlatSurface* surface, PlatPixelFormat* out)
{
    *out = surface->desc.format;
    return PLAT_OK;
}

u32 plat_surface_lock(PlatSurface* surface, bool wait, PlatLock* out)
{
    *out = PlatLock{};
    // Lost is checked before locked, and the fault hook runs only for a surface that could
    // otherwise be locked.
    if (surface->lost)
        return PLAT_ERR_SURFACE_LOST;
    if (surface->locked)
        return PLAT_ERR_LOCKED;
    if (u32 r = plat_be_fault(PlatFault::lock))
        return r;
    // A pending read-back runs before the caller sees the pixels.
    plat_surface_settle(surface);
    surface->locked = true;
    // The caller writes straight into the surface's buffer, desc.pitch bytes per row including the
    // padding.
    out->bits = surface->pixels.data();
    out->pitch = surface->desc.pitch;
    out->width = surface->desc.width;
    out->height = surface->desc.height;
    out->bpp = surface->desc.format.bit_count;
    return PLAT_OK;
}

u32 plat_surface_unlock(PlatSurface* surface)
{
    // Unlocking a surface that is not locked fails and leaves the revision as it was.
    if (!surface->locked)
        return PLAT_ERR_NOT_LOCKED;
    surface->locked = false;
    // The revision moves on at unlock, after the caller's writes, not at lock.
    ++surface->revision;
    return PLAT_OK;
}

static u32 bytes_per_pixel(const PlatSurface* s)
{
    // 1 to 4 for every surface plat_surface_create accepts.
    return s->desc.format.bit_count / 8;
}

// The rectangle, or the whole surface for null; false when it is empty or
// reaches outside the surface.
static bool surface_rect(const PlatSurface* s, const PlatRect* rect, PlatRect* out)
{
    *out = rect ? *rect : PlatRect{0, 0, static_cast<i32>(s->desc.width), static_cast<i32>(s->desc.height)};
    // Right and bottom are exclusive: on 640x480 a null rect gives {0, 0, 640, 480}; {10, 10, 10,
    // 20} is empty and {600, 0, 641, 10} reaches outside, so both give false.
    return out->left >= 0 && out->top >= 0 && out->left < out->right && out->top < out->bottom &&
           out->right <= static_cast<i32>(s->desc.width) && out->bottom <= static_cast<i32>(s->desc.height);
}

// The pixel written once, then the written part copied onto the rest, so a
// row of any pixel size fills at copy speed.
static void fill_row(u8* row, u32 count, u32 bytes, u32 value)
{
    plat_write_pixel(row, bytes, value);
    std::size_t done = bytes, total = static_cast<std::size_t>(count) * bytes;
    while (done < total) {
        // Each copy takes at most what is already filled, so source and destination never overlap:
        // for 5 two-byte pixels, copies of 2, 4 and 2 bytes follow the first write.
        std::size_t n = std::min(done, total - done);
        std::memcpy(row + done, row, n);
        done += n;
    }
}

u32 plat_surface_fill(PlatSurface* surface, const PlatRect* rect, u32 value)
{
    PlatRect r;
    if (!surface_rect(surface, rect, &r))
        return PLAT_ERR_INVALID;
    // The rectangle is checked first, so a bad one gives PLAT_ERR_INVALID even on a lost surface.
    if (surface->lost)
        return PLAT_ERR_SURFACE_LOST;
    plat_surface_settle(surface);
    ++surface->revision;
    u32 bytes = bytes_per_pixel(surface);
    std::size_t pitch = surface->desc.pitch, row_bytes = static_cast<std::size_t>(r.right - r.left) * bytes;
    u8* first = surface->pixels.data() + static_cast<std::size_t>(r.top) * pitch + static_cast<std::size_t>(r.left) * bytes;
    fill_row(first, static_cast<u32>(r.right - r.left), bytes, value);
    // Every later row is a copy of the first filled row.
    for (i32 y = r.top + 1; y < r.bottom; ++y)
        std::memcpy(first + static_cast<std::size_t>(y - r.top) * pitch, first, row_bytes);
    return PLAT_OK;
}

// Nearest-neighbour stepping: source pixel x of a row is floor(x * from / to),
// reached by adding whole pixels and carrying a remainder, with no divide per
// pixel.
struct BlitStep {
    // Whole source pixels per destination pixel, from / to.
    u32 whole;
    // The remainder from % to, added to the carry at each step.
    u32 rem;
    // The destination length, at which the carry wraps.
    u32 to;
};

// From 3 to 2 gives {1, 1, 2}; from 2 to 4 gives {0, 2, 4}. `to` is never 0 here, since callers
// pass the sizes of non-empty rectangles.
static BlitStep blit_step(u32 from, u32 to)
{
    return BlitStep{from / to, from % to, to};
}

// How many source pixels the next destination pixel moves on.
static inline u32 blit_advance(const BlitStep& step, u32* carry)
{
    *carry += step.rem;
    // With {1, 1, 2}: carry 1 advances 1, then carry 2 wraps to 0 and advances 2, so destination
    // pixels read source 0, 1, 3, which is floor(x * 3 / 2).
    if (*carry < step.to)
        return step.whole;
    *carry -= step.to;
    return step.whole + 1;
}

// Pixels of a known size as whole loads and stores: surface memory is
// little-endian, as the host is, so a native load reads what
// plat_read_pixel reads.
static_assert(std::endian::native == std::endian::little);
// Three-byte pixels map to u32, but load_pixel and store_pixel never use that word for them.
template <u32 Bytes>
using PixelWord = std::conditional_t<Bytes == 1, u8, std::conditional_t<Bytes == 2, u16, u32>>;

template <u32 Bytes>
static u32 load_pixel(const u8* p)
{
    // A 24-bit pixel has no native word, so it goes through the byte-wise helper.
    if constexpr (Bytes == 3) {
        return plat_read_pixel(p, 3);
    } else {
        PixelWord<Bytes> v;
        std::memcpy(&v, p, Bytes);
        return v;
    }
}

template <u32 Bytes>
static void store_pixel(u8* p, u32 v)
{
    if constexpr (Bytes == 3) {
        plat_write_pixel(p, 3, v);
    } else {
        // Keeps the low Bytes bytes of v.
        auto narrow = static_cast<PixelWord<Bytes>>(v);
        std::memcpy(p, &narrow, Bytes);
    }
}

// One destination row from a source row; keyed rows skip source pixels in
// the key's range.
template <u32 Bytes, bool Keyed>
static void blit_row(u8* __restrict d, const u8* __restrict s, u32 count, BlitStep step, u32 key_lo, u32 key_hi)
{
    // `at` is the byte offset in the source row; the carry starts at 0 on each row.
    std::size_t at = 0;
    u32 carry = 0;
    for (u32 x = 0; x < count; ++x, d += Bytes) {
        u32 v = load_pixel<Bytes>(s + at);
        // The key range is inclusive: a pixel equal to key_lo or key_hi is skipped, and the
        // destination pixel keeps its value.
        if (!Keyed || v < key_lo || v > key_hi)
            store_pixel<Bytes>(d, v);
        // The source moves on only after the read, so destination pixel 0 always reads source
        // pixel 0.
        at += static_cast<std::size_t>(blit_advance(step, &carry)) * Bytes;
    }
}

using BlitRowFn = void (*)(u8* d, const u8* s, u32 count, BlitStep step, u32 key_lo, u32 key_hi);
// By pixel size less one, then keyed.
static const BlitRowFn kBlitRows[4][2] = {
    {blit_row<1, false>, blit_row<1, true>},
    {blit_row<2, false>, blit_row<2, true>},
    {blit_row<3, false>, blit_row<3, true>},
    {blit_row<4, false>, blit_row<4, true>},
};

u32 plat_surface_blt(PlatSurface* dst, const PlatRect* dst_rect, PlatSurface* src, const PlatRect* src_rect, u32 flags)
{
    PlatRect d, s;
    if (!src || !surface_rect(dst, dst_rect, &d) || !surface_rect(src, src_rect, &s))
        return PLAT_ERR_INVALID;
    if (dst->lost || src->lost)
        return PLAT_ERR_SURFACE_LOST;
    u32 bytes = bytes_per_pixel(dst);
    // Pixel sizes must match; the bytes are copied as they are, with no conversion between layouts
    // of the same size.
    if (bytes != bytes_per_pixel(src))
        return PLAT_ERR_UNSUPPORTED;
    // Pending read-backs on both surfaces run before any pixel is read or written.
    plat_surface_settle(src);
    plat_surface_settle(dst);
    ++dst->revision;
    // BLT_KEYSRC does nothing when the source has no colour key.
    bool keyed = (flags & BLT_KEYSRC) && src->has_color_key;
    u32 dw = static_cast<u32>(d.right - d.left), dh = static_cast<u32>(d.bottom - d.top);
    u32 sw = static_cast<u32>(s.right - s.left), sh = static_cast<u32>(s.bottom - s.top);
    // A blit of a surface onto itself reads a copy, so that no source pixel
    // is overwritten before it is read.
    std::vector<u8> copy;
    // The whole buffer is copied, even when the two rectangles do not overlap.
    if (src == dst)
        copy = src->pixels;
    const u8* source = src == dst ? copy.data() : src->pixels.data();
    std::size_t spitch = src->desc.pitch, dpitch = dst->desc.pitch;
    const u8* srow = source + static_cast<std::size_t>(s.top) * spitch + static_cast<std::size_t>(s.left) * bytes;
    u8* drow = dst->pixels.data() + static_cast<std::size_t>(d.top) * dpitch + static_cast<std::size_t>(d.left) * bytes;
    // At the same size with no key, rows are copied straight, with no stepping.
    if (!keyed && sw == dw && sh == dh) {
        for (u32 y = 0; y < dh; ++y)
            std::memcpy(drow + y * dpitch, srow + y * spitch, static_cast<std::size_t>(dw) * bytes);
        return PLAT_OK;
    }
    // bytes is 1 to 4 here, so the index stays within the table.
    BlitRowFn row = kBlitRows[bytes - 1][keyed];
    // Across and down step independently, so one blit can shrink one way and stretch the other.
    BlitStep across = blit_step(sw, dw), down = blit_step(sh, dh);
    std::size_t at = 0;
    u32 carry = 0;
    for (u32 y = 0; y < dh; ++y) {
        row(drow + y * dpitch, srow + at, dw, across, src->desc.ckey_lo, src->desc.ckey_hi);
        // Rows follow the same carry rule as pixels: 480 rows onto 240 advance by 2 each and skip
        // every other source row.
        at += blit_advance(down, &carry) * spitch;
    }
    return PLAT_OK;
}

u32 plat_surface_blt_status(PlatSurface* surface)
{
    return surface->lost ? PLAT_ERR_SURFACE_LOST : PLAT_OK;
}

u32 plat_surface_page_lock(PlatSurface* surface)
{
    // Always granted; the surface is not changed.
    return PLAT_OK;
}

u32 plat_surface_page_unlock(PlatSurface* surface)
{
    return PLAT_OK;
}

u32 plat_surface_set_color_key(PlatSurface* surface, u32 lo, u32 hi)
{
    // The key is used by later BLT_KEYSRC blits from this surface; the revision moves on as for a
    // pixel change.
    surface->has_color_key = true;
    surface->desc.ckey_lo = lo;
    surface->desc.ckey_hi = hi;
    ++surface->revision;
    return PLAT_OK;
}

bool plat_surface_is_lost(PlatSurface* surface)
{
    return surface->lost;
}

u32 plat_surface_restore(PlatSurface* surface)
{
    // A detached surface has no driver and stays lost for good.
    if (!surface->driver)
        return PLAT_ERR_SURFACE_LOST;
    surface->lost = false;
    // The back buffer of a chain is restored together with its primary.
    if (surface->back_buffer)
        surface->back_buffer->lost = false;
    return PLAT_OK;
}

u32 plat_surface_attach(PlatSurface* target, PlatSurface* zbuffer)
{
    // The target must still have a driver and the depth surface must have SC_ZBUFFER caps; only a
    // pointer is kept, with no ownership taken.
    if (!target || !zbuffer || !target->driver || !(zbuffer->desc.caps & SC_ZBUFFER))
        return PLAT_ERR_INVALID;
    target->zbuffer = zbuffer;
    return PLAT_OK;
}

u32 plat_palette_create(PlatDriver* driver, const u32* entries, PlatPalette** out)
{
    auto* palette = new PlatPalette{};
    // Exactly 256 entries are copied, so `entries` must hold that many.
    std::memcpy(palette->entries, entries, sizeof palette->entries);
    palette->serial = sNextSerial++;
    *out = palette;
    return PLAT_OK;
}

u32 plat_surface_set_palette(PlatSurface* surface, PlatPalette* palette)
{
    if (!surface->driver)
        return PLAT_ERR_SURFACE_LOST;
    // A palette goes only on an 8-bit surface.
    if (surface->desc.format.bit_count != 8)
        return PLAT_ERR_UNSUPPORTED;
    surface->palette = palette;
    ++surface->revision;
    return PLAT_OK;
}

u32 plat_surface_get_palette(PlatSurface* surface, u32* entries)
{
    if (!surface || !surface->palette)
        return PLAT_ERR_INVALID;
    std::memcpy(entries, surface->palette->entries, sizeof surface->palette->entries);
    return PLAT_OK;
}

void plat_palette_release(PlatPalette* palette)
{
    delete palette;
}

u32 plat_palette_set_entries(PlatPalette* palette, u32 first, u32 count, const u32* entries)
{
    // first 250 with count 6 passes and count 7 fails; first 256 with count 0 passes and copies
    // nothing. Testing count > 256 - first keeps the sum from overflowing.
    if (!palette || first > 256 || count > 256 - first)
        return PLAT_ERR_INVALID;
    // The back end hears of the change first; if it fails, the entries are left as they were.
    if (u32 hr = plat_be_palette_set(first, count))
        return hr;
    std::memcpy(palette->entries + first, entries, count * sizeof(u32));
    ++palette->revision;
    return PLAT_OK;
}

u32 plat_evict_managed_textures(PlatDriver* driver)
{
    if (!driver)
        return PLAT_ERR_INVALID;
    // The GL copies go first, then the back end's own.
    plat_gl_evict(driver);
    plat_be_evict_managed(driver);
    return PLAT_OK;
}

// One row of the shown surface into the presented frame, through the ramp:
// 16-bit pixels through the mode's table (or only masked when the ramp is
// the identity), 32-bit ones channel by channel, others as they are.
static void present_row(const PlatDriver* driver, const PlatPixelFormat& f, u8* __restrict out,
                        const u8* __restrict in, u32 w, u32 bytes)
{
    // The table is used only for 2-byte pixels, and only while one is built.
    bool table = bytes == 2 && !driver->gamma_lut.empty();
    if (table && !driver->gamma_plain) {
        const u16* lut = driver->gamma_lut.data();
        for (std::size_t x = 0; x < w; ++x)
            store_pixel<2>(out + 2 * x, lut[load_pixel<2>(in + 2 * x)]);
    } else if (table && driver->gamma_keep != 0xFFFF) {
        u32 keep = driver->gamma_keep;
        for (std::size_t x = 0; x < w; ++x)
            store_pixel<2>(out + 2 * x, load_pixel<2>(in + 2 * x) & keep);
    } else if (bytes == 4) {
        for (std::size_t x = 0; x < w; ++x)
            store_pixel<4>(out + 4 * x, ramp_pixel(driver->ramp, load_pixel<4>(in + 4 * x), f));
    } else {
        std::memcpy(out, in, static_cast<std::size_t>(w) * bytes);
    }
}

u32 plat_flip(PlatSurface* primary, PlatSurface* target, bool wait)
{
    // A null target shows the primary's back buffer.
    PlatSurface* shown = target ? target : primary->back_buffer;
    if (!shown)
        return PLAT_ERR_INVALID;
    if (primary->lost || shown->lost)
        return PLAT_ERR_SURFACE_LOST;
    if (u32 r = plat_be_fault(PlatFault::flip))
        return r;
    plat_surface_settle(shown);
    // A primary whose driver was released is marked lost, so it was refused above and the driver
    // here is non-null.
    PlatDriver* driver = primary->driver;
    u32 w = shown->desc.width, h = shown->desc.height, bytes = bytes_per_pixel(shown);
    std::size_t row_bytes = static_cast<std::size_t>(w) * bytes;
    // Same size as the last frame: no reallocation, no clearing.
    driver->presented.resize(row_bytes * h);
    for (u32 y = 0; y < h; ++y)
        present_row(driver, shown->desc.format, driver->presented.data() + y * row_bytes,
                    shown->pixels.data() + static_cast<std::size_t>(y) * shown->desc.pitch, w, bytes);
    // The shown surface's size, not the mode's, sets the presented frame's size.
    driver->presented_width = w;
    driver->presented_height = h;
    driver->presented_bytes = bytes;
    plat_be_present(driver);
    return PLAT_OK;
}

bool plat_presented_pixel(PlatDriver* driver, u32 x, u32 y, u32* pixel)
{
    if (!driver || x >= driver->presented_width || y >= driver->presented_height || driver->presented.empty())
        return false;
    // The index uses plat_flip's packed row length, not a surface pitch.
    std::size_t at = (static_cast<std::size_t>(y) * driver->presented_width + x) * driver->presented_bytes;
    *pixel = plat_read_pixel(driver->presented.data() + at, driver->presented_bytes);
    return true;
}

bool plat_gamma_control(PlatSurface* primary)
{
    // Only a primary that still has a driver can have gamma control.
    return primary && primary->driver && (primary->desc.caps & SC_PRIMARY) &&
           plat_be_fault(PlatFault::gamma_control) == PLAT_OK;
}

u32 plat_gamma_get(PlatSurface* primary, PlatGammaRamp* out)
{
    if (!primary->driver)
        return PLAT_ERR_SURFACE_LOST;
    if (u32 r = plat_be_fault(PlatFault::gamma_read))
        return r;
    *out = primary->driver->ramp;
    return PLAT_OK;
}

u32 plat_gamma_set(PlatSurface* primary, const PlatGammaRamp& ramp, u32 flags)
{
    PlatDriver* driver = primary->driver;
    if (!driver)
        return PLAT_ERR_SURFACE_LOST;
    // The ramp is kept in every mode; a 16-bit mode rebuilds its table at once, while a 32-bit
    // present reads the ramp on each frame.
    driver->ramp = ramp;
    if (driver->mode_set && driver->mode_bpp == 16)
        build_gamma_lut(driver);
    return PLAT_OK;
}

const PlatD3d* plat_driver_d3d(PlatDriver* driver)
{
    // A nonzero fault result makes the driver look as if it had no 3D interface.
    if (plat_be_fault(PlatFault::d3d))
        return nullptr;
    return plat_be_d3d(driver);
}

// The software device's description: what the engine's rasterizer draws.
void plat_software_device_desc(PlatDeviceDesc* out)
{
    *out = PlatDeviceDesc{};
    // The record was zeroed first, so fields not set here, such as dev_caps, raster_caps and
    // filter_caps, report 0.
    out->size = sizeof(PlatDeviceDesc);
    out->valid = DV_DEVCAPS | DV_TRICAPS | DV_RENDERDEPTHS | DV_ZDEPTHS | DV_COLORMODEL;
    out->color_model = CM_RGB;
    // Rendering and depth buffers are 16-bit only.
    out->render_depths = DB_16;
    out->z_depths = DB_16;
    out->z_cmp_caps = CMP_LESSEQUAL | CMP_LESS | CMP_ALWAYS;
    out->alpha_cmp_caps = CMP_ALWAYS;
    out->src_blend_caps = BLEND_ONE | BLEND_SRCALPHA;
    out->dest_blend_caps = BLEND_ZERO | BLEND_ONE | BLEND_INVSRCALPHA;
    out->shade_caps = SH_COLORGOURAUDRGB | SH_ALPHAFLATBLEND | SH_ALPHAGOURAUDBLEND;
    out->texture_caps = TC_PERSPECTIVE | TC_TRANSPARENCY | TC_ALPHA;
    out->texture_blend_caps = TB_MODULATEALPHA;
    out->cull_caps = CULL_NONE | CULL_CW | CULL_CCW;
    out->texture_op_caps = TO_DISABLE | TO_SELECTARG1 | TO_MODULATE;
    // Only one texture stage.
    out->max_blend_stages = 1;
    out->device_kind = DK_SOFTWARE_DEVICE | DK_SOFTWARE_RASTERIZER;
}

const Guid kPlatSoftwareDeviceGuid = {0x5F0A7E01, 0x3C2D, 0x4B1E, {0x9A, 0x16, 0x52, 0x41, 0x53, 0x54, 0x45, 0x52}};
const char kPlatSoftwareDeviceName[] = "Software rasterizer";

// A 16-bit depth with the full 0xFFFF depth mask in r_mask.
void plat_software_zbuffer_format(PlatPixelFormat* out)
{
    *out = PlatPixelFormat{sizeof(PlatPixelFormat), PF_ZBUFFER, 0, 16, 0xFFFF, 0, 0, 0};
}

void plat_mode_format16(PlatPixelFormat* out)
{
    // OSTREVANE_PIXEL_LAYOUT set to 555 picks RGB 555 with the top bit unused; any other value, or
    // none, gives RGB 565.
    const char* layout = std::getenv("OSTREVANE_PIXEL_LAYOUT");
    if (layout && std::strcmp(layout, "555") == 0)
        *out = PlatPixelFormat{sizeof(PlatPixelFormat), PF_RGB, 0, 16, 0x7C00, 0x03E0, 0x001F, 0};
    else
        *out = PlatPixelFormat{sizeof(PlatPixelFormat), PF_RGB, 0, 16, 0xF800, 0x07E0, 0x001F, 0};
}

u32 plat_enum_mode_sizes(u32 desktop_width, u32 desktop_height, const PlatPixelFormat& format, PlatModeEnumFn fn, void* ctx)
{
    // Fixed sizes in ascending order; only those that fit within the desktop are offered.
    static const u32 sizes[][2] = {{320, 200}, {320, 240}, {400, 300}, {512, 384}, {640, 480}, {800, 600}, {1024, 768}};
    auto offer = [&](u32 w, u32 h) {
        PlatSurfaceDesc mode{};
        mode.size = sizeof mode;
        mode.flags = SD_WIDTH | SD_HEIGHT | SD_PITCH | SD_PIXELFORMAT | SD_REFRESH;
        mode.width = w;
        mode.height = h;
        // This pitch has no 4-byte rounding, unlike a surface's.
        mode.pitch = w * (format.bit_count / 8);
        mode.refresh = 60;
        mode.format = format;
        return fn(mode, ctx);
    };
    bool desktop_listed = false;
    // A desktop of 800x600 offers 320x200 up to 800x600 and nothing more; 1280x1024 offers all
    // seven, then 1280x1024.
    for (const auto& s : sizes) {
        if (s[0] > desktop_width || s[1] > desktop_height)
            continue;
        desktop_listed |= s[0] == desktop_width && s[1] == desktop_height;
        // A callback returning false ends the listing, and then the desktop size is not offered
        // either; the result is still PLAT_OK.
        if (!offer(s[0], s[1]))
            return PLAT_OK;
    }
    // The desktop size comes last when it is not one of the fixed sizes and is at least 320x200;
    // the callback's answer to it is not used.
    if (!desktop_listed && desktop_width >= 320 && desktop_height >= 200)
        offer(desktop_width, desktop_height);
    return PLAT_OK;
}
