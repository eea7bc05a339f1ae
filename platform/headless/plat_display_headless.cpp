// The headless display: the tree it reports comes from the test, surfaces
// live in memory, present only keeps the frame, and failures are injected.
#include "platform/headless/plat_display_headless.h"
#include "platform/gl/plat_gl.h"
#include "platform/plat_display_backend.h"
#include "platform/plat_failure.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// The driver tree that enumeration reports. PlatDriver::index is a position in this vector, so
// replacing the tree while drivers are open makes their indexes name the new tree's entries, or
// none if out of range.
static std::vector<HeadlessDriver> sDrivers;
static HeadlessDisplayFaults sFaults;
// The text log behind headless_display_calls, filled by log_call.
static std::vector<std::string> sCalls;
static std::vector<HeadlessD3dCall> sD3dCalls;
// Drivers opened and not yet closed, kept only so that headless_display_lose_surfaces can reach
// their surfaces; the caller owns them.
static std::vector<PlatDriver*> sOpen;
static std::string sComputerName = "headless";
static bool sHasComputerName = true;
// False until the first reset, so the first entry point that calls ensure_tree builds the default
// tree.
static bool sInitialised;

static void ensure_tree()
{
    if (!sInitialised)
        headless_display_reset();
}

// Pitch is width times whole bytes per pixel, e.g. 640 at 16 bpp gives 1280. Refresh is always 60.
// Any depth other than 8 or 16 gets red, green and blue masks of 0xFF0000, 0xFF00 and 0xFF.
PlatSurfaceDesc headless_mode(u32 width, u32 height, u32 bpp)
{
    PlatSurfaceDesc mode{};
    mode.size = sizeof mode;
    mode.flags = SD_WIDTH | SD_HEIGHT | SD_PITCH | SD_PIXELFORMAT | SD_REFRESH;
    mode.width = width;
    mode.height = height;
    mode.pitch = width * (bpp / 8);
    mode.refresh = 60;
    if (bpp == 16)
        plat_mode_format16(&mode.format);
    else if (bpp == 8)
        mode.format = PlatPixelFormat{sizeof(PlatPixelFormat), PF_RGB | PF_PALETTEINDEXED8, 0, 8, 0, 0, 0, 0};
    else
        mode.format = headless_rgb_format(bpp, 0xFF0000, 0xFF00, 0xFF, 0);
    return mode;
}

PlatPixelFormat headless_rgb_format(u32 bits, u32 r, u32 g, u32 b, u32 a)
{
    // The alpha flag is set only when the alpha mask is nonzero.
    return PlatPixelFormat{sizeof(PlatPixelFormat), PF_RGB | (a ? PF_ALPHAPIXELS : 0u), 0, bits, r, g, b, a};
}

PlatPixelFormat headless_zbuffer_format(u32 bits)
{
    // The depth mask is the low bits set, e.g. 16 bits gives 0xFFFF; at 32 or more it is all ones,
    // since shifting 1u by 32 is undefined.
    return PlatPixelFormat{sizeof(PlatPixelFormat), PF_ZBUFFER, 0, bits, bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1, 0, 0, 0};
}

// The same caps serve as both the hardware and the emulation caps of the built drivers.
static PlatDriverCaps default_caps()
{
    PlatDriverCaps caps{};
    caps.size = sizeof caps;
    caps.caps = DC_BLT | DC_BLTSTRETCH | DC_BLTCOLORFILL | DC_COLORKEY;
    caps.caps2 = DC2_PRIMARYGAMMA | DC2_NOPAGELOCKREQUIRED;
    return caps;
}

// A primary driver with one software device and the 16-bit modes that plat_enum_mode_sizes lists
// for the given desktop; the callback returns true to keep enumeration going.
HeadlessDriver headless_software_driver(u32 desktop_width, u32 desktop_height)
{
    HeadlessDriver driver{};
    driver.primary = true;
    driver.name = "display";
    driver.description = "Headless display";
    driver.hw = driver.hel = default_caps();
    HeadlessDevice device{};
    device.guid = kPlatSoftwareDeviceGuid;
    device.name = kPlatSoftwareDeviceName;
    device.description = "The engine's own rasterizer, 16-bit frames";
    plat_software_device_desc(&device.hw);
    device.hel = device.hw;
    PlatPixelFormat z;
    plat_software_zbuffer_format(&z);
    device.zbuffer_formats.push_back(z);
    driver.devices.push_back(device);
    PlatPixelFormat format;
    plat_mode_format16(&format);
    plat_enum_mode_sizes(desktop_width, desktop_height, format, [](const PlatSurfaceDesc& mode, void* ctx) {
        static_cast<HeadlessDriver*>(ctx)->modes.push_back(mode);
        return true;
    }, &driver);
    return driver;
}

HeadlessDriver headless_gl_driver(u32 desktop_width, u32 desktop_height)
{
    // Built on the software driver, so it keeps the software device and modes; the GL device goes
    // in front of the list, and enumeration order follows the vector.
    HeadlessDriver driver = headless_software_driver(desktop_width, desktop_height);
    driver.gl = true;
    driver.hw.palette_caps = driver.hel.palette_caps = PC_8BIT;
    HeadlessDevice device{};
    device.guid = kPlatGlDeviceGuid;
    device.name = kPlatGlDeviceName;
    device.description = kPlatGlDeviceDescription;
    plat_gl_device_desc(&device.hw);
    device.hel = device.hw;
    PlatPixelFormat z;
    plat_gl_zbuffer_format(&z);
    device.zbuffer_formats.push_back(z);
    const PlatPixelFormat* formats;
    u32 count = plat_gl_texture_formats(&formats);
    device.texture_formats.assign(formats, formats + count);
    driver.devices.insert(driver.devices.begin(), device);
    return driver;
}

// Neither the open-driver list nor the present count is reset here.
void headless_display_reset()
{
    sInitialised = true;
    sDrivers = {headless_software_driver(1024, 768)};
    sFaults = HeadlessDisplayFaults{};
    sCalls.clear();
    sD3dCalls.clear();
    sComputerName = "headless";
    sHasComputerName = true;
}

void headless_display_set_drivers(const std::vector<HeadlessDriver>& drivers)
{
    ensure_tree();
    sDrivers = drivers;
}

HeadlessDisplayFaults& headless_display_faults()
{
    ensure_tree();
    return sFaults;
}

void headless_display_set_computer_name(const char* name)
{
    // A null name makes plat_be_computer_name fail rather than answer with an empty string.
    sHasComputerName = name != nullptr;
    sComputerName = name ? name : "";
}

void headless_display_lose_surfaces()
{
    for (PlatDriver* d : sOpen)
        plat_lose_surfaces(d);
}

const std::vector<std::string>& headless_display_calls()
{
    return sCalls;
}

void headless_display_clear_calls()
{
    sCalls.clear();
}

// Each entry is cut to 63 characters, and the format may use at most four u32 arguments.
static void log_call(const char* format, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0)
{
    char line[64];
    std::snprintf(line, sizeof line, format, a, b, c, d);
    sCalls.emplace_back(line);
}

bool plat_be_start()
{
    ensure_tree();
    if (sFaults.start_fails)
        plat_failure_note("headless display", "injected start failure");
    return !sFaults.start_fails;
}

void plat_be_stop() {}

bool plat_be_computer_name(char* out, std::size_t size)
{
    if (!sHasComputerName || size == 0)
        return false;
    // snprintf cuts the name to size - 1 characters and always terminates it.
    std::snprintf(out, size, "%s", sComputerName.c_str());
    return true;
}

u32 plat_be_enum_drivers(PlatDriverEnumFn fn, void* ctx)
{
    ensure_tree();
    if (sFaults.enum_fails) {
        plat_failure_note("headless display", "injected enumeration failure");
        return PLAT_ERR_GENERIC;
    }
    for (const HeadlessDriver& d : sDrivers) {
        // The primary driver is listed with a null GUID pointer. The string pointers stay valid
        // only while sDrivers is unchanged. A callback returning false stops the walk.
        PlatDriverInfo info{d.primary ? nullptr : &d.guid, d.description.c_str(), d.name.c_str(), d.monitor};
        if (!fn(info, ctx))
            break;
    }
    return PLAT_OK;
}

static const HeadlessDriver* find_driver(const PlatDriver* driver)
{
    return driver->index < sDrivers.size() ? &sDrivers[driver->index] : nullptr;
}

static const HeadlessDevice* find_device(const PlatDriver* driver, const Guid& guid)
{
    const HeadlessDriver* d = find_driver(driver);
    if (!d)
        return nullptr;
    for (const HeadlessDevice& device : d->devices)
        if (std::memcmp(&device.guid, &guid, sizeof guid) == 0)
            return &device;
    return nullptr;
}

// With no GUID this opens the first primary driver; with one, the first non-primary driver whose
// GUID matches, so a primary driver is never found by GUID. A driver marked fail_create fails
// without being recorded as open or logged.
u32 plat_be_driver_open(PlatDriver* driver, const Guid* guid)
{
    ensure_tree();
    for (u32 i = 0; i < sDrivers.size(); ++i) {
        const HeadlessDriver& d = sDrivers[i];
        bool match = guid ? !d.primary && std::memcmp(&d.guid, guid, sizeof *guid) == 0 : d.primary;
        if (!match)
            continue;
        if (d.fail_create)
            return PLAT_ERR_GENERIC;
        driver->index = i;
        driver->primary = d.primary;
        if (guid)
            driver->guid = *guid;
        sOpen.push_back(driver);
        log_call("driver %u", i);
        return PLAT_OK;
    }
    return PLAT_ERR_INVALID;
}

void plat_be_driver_close(PlatDriver* driver)
{
    // Removes every entry for this driver, and does nothing if it was never opened.
    sOpen.erase(std::remove(sOpen.begin(), sOpen.end(), driver), sOpen.end());
}

u32 plat_be_driver_caps(PlatDriver* driver, PlatDriverCaps* hw, PlatDriverCaps* hel)
{
    const HeadlessDriver* d = find_driver(driver);
    if (!d)
        return PLAT_ERR_GENERIC;
    *hw = d->hw;
    *hel = d->hel;
    return PLAT_OK;
}

u32 plat_be_enum_devices(PlatDriver* driver, PlatDeviceEnumFn fn, void* ctx)
{
    const HeadlessDriver* d = find_driver(driver);
    if (!d)
        return PLAT_ERR_GENERIC;
    for (const HeadlessDevice& device : d->devices) {
        // The OpenGL device drawing through EGL says what this machine's GL is.
        bool gl = d->gl && std::memcmp(&device.guid, &kPlatGlDeviceGuid, sizeof(Guid)) == 0;
        // A device counts as drawn in software when the tree says so, or when it is the GL device
        // of a GL driver and the GL layer reports a software renderer.
        PlatDeviceInfo info{device.guid, device.description.c_str(), device.name.c_str(), &device.hw, &device.hel,
                            device.drawn_in_software || (gl && plat_gl_in_software())};
        if (!fn(info, ctx))
            break;
    }
    return PLAT_OK;
}

u32 plat_be_enum_zbuffer_formats(PlatDriver* driver, const Guid& device, PlatFormatEnumFn fn, void* ctx)
{
    const HeadlessDevice* dev = find_device(driver, device);
    if (!dev)
        return PLAT_ERR_INVALID;
    for (const PlatPixelFormat& f : dev->zbuffer_formats)
        if (!fn(f, ctx))
            break;
    return PLAT_OK;
}

u32 plat_be_enum_display_modes(PlatDriver* driver, PlatModeEnumFn fn, void* ctx)
{
    const HeadlessDriver* d = find_driver(driver);
    if (!d)
        return PLAT_ERR_GENERIC;
    for (const PlatSurfaceDesc& mode : d->modes)
        if (!fn(mode, ctx))
            break;
    return PLAT_OK;
}

void plat_be_set_cooperative(PlatDriver* driver, bool exclusive)
{
    log_call("coop %u", exclusive);
}

void plat_be_place_window(PlatDriver* driver) {}

u32 plat_be_set_display_mode(PlatDriver* driver, u32 width, u32 height, u32 bpp, u32 refresh, PlatPixelFormat* format)
{
    // The call is logged before any check, so refused modes appear in the log too. Refusals come
    // first: a refresh of 60 under refuse_refresh_60, then any refused_modes entry, whatever the
    // refresh. Only then is the tree searched by size and depth alone, and the format of the first
    // match is copied out.
    log_call("mode %ux%ux%u@%u", width, height, bpp, refresh);
    const HeadlessDriver* d = find_driver(driver);
    if (!d || (refresh == 60 && sFaults.refuse_refresh_60))
        return PLAT_ERR_UNSUPPORTED;
    for (const HeadlessMode& m : sFaults.refused_modes)
        if (m.width == width && m.height == height && m.bpp == bpp)
            return PLAT_ERR_UNSUPPORTED;
    for (const PlatSurfaceDesc& mode : d->modes)
        if (mode.width == width && mode.height == height && mode.format.bit_count == bpp) {
            *format = mode.format;
            return PLAT_OK;
        }
    return PLAT_ERR_UNSUPPORTED;
}

void plat_be_restore_display_mode(PlatDriver* driver)
{
    log_call("restore");
}

// Counts every present since the program began; headless_display_reset leaves it alone.
static u32 sPresents;

void plat_be_present(PlatDriver*)
{
    ++sPresents;
}

u32 headless_present_count()
{
    return sPresents;
}

// Notes the failure under the headless display's name and passes the result through, so each
// injected case reads as one expression.
static u32 injected(const char* what, u32 result)
{
    plat_failure_note("headless display", what);
    return result;
}

// No gamma control and no 3D device are answers to a question, not failures.
u32 plat_be_fault(PlatFault point)
{
    switch (point) {
    case PlatFault::surface_create:
        return sFaults.surface_create_fails ? injected("injected surface failure", PLAT_ERR_OUT_OF_MEMORY) : PLAT_OK;
    case PlatFault::lock: return sFaults.lock_fails ? injected("injected lock failure", PLAT_ERR_GENERIC) : PLAT_OK;
    case PlatFault::gamma_read:
        return sFaults.gamma_read_fails ? injected("injected gamma read failure", PLAT_ERR_GENERIC) : PLAT_OK;
    case PlatFault::gamma_control: return sFaults.no_gamma_control ? PLAT_ERR_UNSUPPORTED : PLAT_OK;
    case PlatFault::d3d: return sFaults.no_d3d ? PLAT_ERR_UNSUPPORTED : PLAT_OK;
    case PlatFault::device_create:
        return sFaults.device_create_fails ? injected("injected device failure", PLAT_ERR_GENERIC) : PLAT_OK;
    case PlatFault::driver_create: return PLAT_OK;
    // A counted fault: with flips_lost at 2, the first two flips report a lost surface and the
    // third succeeds.
    case PlatFault::flip:
        if (sFaults.flips_lost == 0)
            return PLAT_OK;
        --sFaults.flips_lost;
        return PLAT_ERR_SURFACE_LOST;
    case PlatFault::begin_scene: return sFaults.begin_scene_fails ? PLAT_ERR_GENERIC : PLAT_OK;
    case PlatFault::end_scene: return sFaults.end_scene_fails ? PLAT_ERR_GENERIC : PLAT_OK;
    }
    // Reached only for fault points the switch does not list.
    return PLAT_OK;
}

// A 3D device for hardware devices of test trees: it makes viewports,
// reports the texture formats the tree gives, and records what it is asked
// to draw instead of drawing it.
struct PlatDevice3D {
    // Points into an element of sDrivers, so the tree must stay unchanged while the device lives.
    const HeadlessDevice* device;
};
struct PlatViewport {
    // Only kept: set_viewport stores the description and nothing reads it back here.
    PlatViewportDesc desc;
};

// The output is nulled first, so it is null on every failure. "device" is logged to the mode-call
// log even when creation fails. A missing render target fails just as a missing device does.
static u32 d3d_create_device(PlatDriver* driver, const Guid& guid, PlatSurface* target, PlatDevice3D** out)
{
    *out = nullptr;
    const HeadlessDevice* device = find_device(driver, guid);
    log_call("device");
    if (!device || device->fail_create || !target)
        return PLAT_ERR_GENERIC;
    *out = new PlatDevice3D{device};
    return PLAT_OK;
}

static u32 d3d_enum_texture_formats(PlatDevice3D* device, PlatFormatEnumFn fn, void* ctx)
{
    for (const PlatPixelFormat& f : device->device->texture_formats)
        if (!fn(f, ctx))
            break;
    return PLAT_OK;
}

// Every viewport starts with a zeroed description.
static u32 d3d_create_viewport(PlatDevice3D* device, PlatViewport** out)
{
    *out = new PlatViewport{};
    return PLAT_OK;
}

// Fills several table slots that always succeed.
static u32 d3d_ok(PlatDevice3D*, PlatViewport*)
{
    return PLAT_OK;
}

static u32 d3d_set_viewport(PlatViewport* viewport, const PlatViewportDesc& desc)
{
    viewport->desc = desc;
    return PLAT_OK;
}

static void d3d_release_viewport(PlatViewport* viewport)
{
    delete viewport;
}

static void d3d_release_device(PlatDevice3D* device)
{
    delete device;
}

const std::vector<HeadlessD3dCall>& headless_d3d_calls()
{
    return sD3dCalls;
}

void headless_d3d_clear_calls()
{
    sD3dCalls.clear();
}

// A text-only entry: no texture, vertices or indices, cut to 63 characters.
static void record(const char* format, u32 a = 0, u32 b = 0, u32 c = 0)
{
    char line[64];
    std::snprintf(line, sizeof line, format, a, b, c);
    sD3dCalls.push_back(HeadlessD3dCall{line, nullptr, {}, {}});
}

static u32 d3d_begin_scene(PlatDevice3D*)
{
    record("begin");
    return plat_be_fault(PlatFault::begin_scene);
}

static u32 d3d_end_scene(PlatDevice3D*)
{
    record("end");
    return plat_be_fault(PlatFault::end_scene);
}

static u32 d3d_clear(PlatViewport*, const PlatRect*, u32 count, u32 flags, u32 colour, float z, u32)
{
    char line[64];
    // Example: flags 3, colour 0x204080 and depth 1 give "clear 3 204080 1".
    std::snprintf(line, sizeof line, "clear %u %06x %g", flags, colour, z);
    sD3dCalls.push_back(HeadlessD3dCall{line, nullptr, {}, {}});
    // The clear is recorded even when the rectangle count is zero, which then returns an
    // invalid-argument result.
    return count ? PLAT_OK : PLAT_ERR_INVALID;
}

static u32 d3d_render_state(PlatDevice3D*, u32 state, u32 value)
{
    record("rs %u %u", state, value);
    return PLAT_OK;
}

static u32 d3d_stage_state(PlatDevice3D*, u32 stage, u32 state, u32 value)
{
    record("tss %u %u %u", stage, state, value);
    return PLAT_OK;
}

static u32 d3d_set_texture(PlatDevice3D*, u32 stage, PlatSurface* texture)
{
    // The format is chosen by whether a texture is bound, and back() is the entry just recorded.
    record(texture ? "tex %u" : "tex %u none", stage);
    sD3dCalls.back().texture = texture;
    return PLAT_OK;
}

static u32 d3d_draw(PlatDevice3D* device, u32 type, u32 fvf, const void* vertices, u32 count, u32 flags)
{
    record("draw %u %u", type, count);
    const u8* v = static_cast<const u8*>(vertices);
    // Copies count times kTlVertexBytes bytes whatever the vertex format, so the buffer must hold
    // that many. The call is recorded before the format check fails.
    sD3dCalls.back().vertices.assign(v, v + static_cast<std::size_t>(count) * kTlVertexBytes);
    return fvf == FVF_TLVERTEX ? PLAT_OK : PLAT_ERR_INVALID;
}

static u32 d3d_draw_indexed(PlatDevice3D* device, u32 type, u32 fvf, const void* vertices, u32 count,
                            const u16* indices, u32 index_count, u32 flags)
{
    record("draw-indexed %u %u %u", type, count, index_count);
    const u8* v = static_cast<const u8*>(vertices);
    sD3dCalls.back().vertices.assign(v, v + static_cast<std::size_t>(count) * kTlVertexBytes);
    // index_count indices are copied from the caller's buffer.
    sD3dCalls.back().indices.assign(indices, indices + index_count);
    return fvf == FVF_TLVERTEX ? PLAT_OK : PLAT_ERR_INVALID;
}

// Positional initialisation: the order must follow the member order of PlatD3d, and d3d_ok fills
// each slot that has nothing to record.
static const PlatD3d kHeadlessD3d = {
    d3d_create_device, d3d_enum_texture_formats, d3d_create_viewport,  d3d_ok,           d3d_ok,
    d3d_set_viewport,  d3d_ok,                   d3d_release_viewport, d3d_release_device, d3d_begin_scene,
    d3d_end_scene,     d3d_clear,                d3d_render_state,     d3d_stage_state,  d3d_set_texture,
    d3d_draw,          d3d_draw_indexed,
};

const PlatD3d* plat_be_d3d(PlatDriver* driver)
{
    const HeadlessDriver* d = find_driver(driver);
    // GL drivers get the GL layer's interface. Every other driver gets the recording one,
    // including a driver whose index is out of range.
    return d && d->gl ? plat_gl_d3d() : &kHeadlessD3d;
}

u32 plat_be_palette_set(u32 first, u32 count)
{
    log_call("palette %u %u", first, count);
    // The change is logged even when the injected failure is reported.
    return sFaults.palette_set_fails ? PLAT_ERR_GENERIC : PLAT_OK;
}

void plat_be_evict_managed(PlatDriver*)
{
    log_call("evict");
}
