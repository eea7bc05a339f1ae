// Builds the display tree from the display layer's enumeration, and writes
// the diagnostics file while it does.
#include "display/disp_enum.h"

#include "core/debug.h"
#include "display/disp_exception.h"
#include "core/reg_store.h"
#include "core/render_options.h"
#include "display/disp_diag.h"
#include "display/disp_open.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <new>

// Drivers kept after enumeration, each owning its devices, their formats and their resolutions as
// linked records. A driver is listed only when it has at least one device.
ListHead gDisplayDrivers;
// When set, disp_enumerate opens the diagnostics file and tries every mode the tree lists.
bool gDisplayDiagnostics;
// Set once plat_display_start has succeeded, and cleared by disp_free_drivers.
static bool sVideoStarted;

static char* copy_text(const char* text)
{
    // A null text is copied as an empty string. The result is null when the memory is not there.
    std::size_t n = std::strlen(text ? text : "") + 1;
    char* out = new (std::nothrow) char[n];
    if (out)
        std::memcpy(out, text ? text : "", n);
    return out;
}

template <class Record>
static Record* new_record(const char* failure)
{
    // Value-initialised, so lists start empty and caps zero. A failed allocation throws, and the
    // offer_* callers catch it and free what was built.
    Record* r = new (std::nothrow) Record{};
    if (!r)
        throw display_exception(failure);
    return r;
}

static void free_resolution(DisplayResolution* r)
{
    delete[] r->name;
    delete r;
}

static void free_format(DisplayFormat* f)
{
    // Children are unlinked from the front one at a time and freed before the name and the record
    // itself. Each ListNode is cast back to its record. free_device and free_driver do the same
    // one level up.
    while (f->resolutions.first) {
        ListNode* n = f->resolutions.first;
        list_unlink(&f->resolutions, n);
        free_resolution(reinterpret_cast<DisplayResolution*>(n));
    }
    delete[] f->name;
    delete f;
}

static void free_device(RenderDevice* d)
{
    while (d->formats.first) {
        ListNode* n = d->formats.first;
        list_unlink(&d->formats, n);
        free_format(reinterpret_cast<DisplayFormat*>(n));
    }
    delete[] d->name;
    delete d;
}

static void free_driver(DisplayDriver* d)
{
    while (d->devices.first) {
        ListNode* n = d->devices.first;
        list_unlink(&d->devices, n);
        free_device(reinterpret_cast<RenderDevice*>(n));
    }
    delete[] d->name;
    delete d;
}

i32 disp_guid_compare(const Guid* record, const Guid& guid)
{
    // Returns 0 when the two are equal and -1 otherwise, with no ordering. A null record is
    // compared as a value-initialised Guid.
    Guid r = record ? *record : Guid{};
    return std::memcmp(&r, &guid, sizeof guid) == 0 ? 0 : -1;
}

bool disp_guid_text_equal(const Guid* record, const char* text)
{
    // Compares the record's text form from reg_guid_text with text; a null text compares as empty.
    return std::strcmp(reg_guid_text(record), text ? text : "") == 0;
}

i64 disp_format_compare(const DisplayFormat* format, i64 wanted)
{
    // Gives 0 for the wanted depth and a negative value for a shallower one: 16 against 32 gives
    // -16.
    return static_cast<i64>(format->bpp) - wanted;
}

i64 disp_format_compare_nearest(const DisplayFormat* a, const DisplayFormat* b, i64 wanted)
{
    i64 da = a->bpp, db = b->bpp;
    // Traced: wanted 32, a 24, b 16 gives 24 - 16 = 8. Wanted 16, a 32, b 16 gives 16 - 32 = -16,
    // the same result as a 16, b 32.
    return da <= wanted ? da - db : db - da;
}

i64 disp_res_compare(const DisplayResolution* res, i64 width, i64 height)
{
    // Width decides first, and height only on equal widths: 640x480 against 800x600 gives -160.
    if (res->width != width)
        return static_cast<i64>(res->width) - width;
    return static_cast<i64>(res->height) - height;
}

i64 disp_res_compare_nearest(const DisplayResolution* a, const DisplayResolution* b, i64 width, i64 height)
{
    // Applies the rule of disp_format_compare_nearest to height when the widths match, and to
    // width otherwise.
    if (a->width == b->width) {
        i64 ha = a->height, hb = b->height;
        return ha <= height ? ha - hb : hb - ha;
    }
    i64 wa = a->width, wb = b->width;
    return wa <= width ? wa - wb : wb - wa;
}

void disp_list_sort(ListHead* list, DispListCompare compare)
{
    // Insertion sort into a fresh list. Nodes are taken from the front of list and placed by
    // walking back from the sorted tail, so a list already in order costs one comparison a node.
    ListHead sorted{};
    while (list->first) {
        ListNode* n = list->first;
        list_unlink(list, n);
        // Behind every node it does not sort before, which keeps equal
        // nodes in their order.
        ListNode* at = sorted.last;
        while (at && compare(at, n) > 0)
            at = at->prev;
        // No sorted node may stay before n, so n becomes the new head.
        if (!at) {
            n->prev = nullptr;
            n->next = sorted.first;
            if (sorted.first)
                sorted.first->prev = n;
            else
                sorted.last = n;
            sorted.first = n;
        } else {
            n->prev = at;
            n->next = at->next;
            if (at->next)
                at->next->prev = n;
            else
                sorted.last = n;
            at->next = n;
        }
    }
    *list = sorted;
}

static i64 device_order(const ListNode* a, const ListNode* b)
{
    auto rank = [](const ListNode* n) {
        const u8* caps = reinterpret_cast<const RenderDevice*>(n)->caps;
        // Rank 0 is a software device and 1 a software device that also has the rasterizer bit.
        // Rank 2 is any other device and 3 one with the rasterizer bit. Ascending order lists
        // software devices first.
        return (caps[CAP_SOFTWARE_DEVICE] ? 0 : 2) + (caps[CAP_SOFTWARE_RASTERIZER] ? 1 : 0);
    };
    return rank(a) - rank(b);
}

static i64 format_order(const ListNode* a, const ListNode* b)
{
    // Ascending depth, so formats run from the fewest bits to the most.
    return static_cast<i64>(reinterpret_cast<const DisplayFormat*>(a)->bpp) -
           static_cast<i64>(reinterpret_cast<const DisplayFormat*>(b)->bpp);
}

static i64 resolution_order(const ListNode* a, const ListNode* b)
{
    auto* ra = reinterpret_cast<const DisplayResolution*>(a);
    auto* rb = reinterpret_cast<const DisplayResolution*>(b);
    return disp_res_compare(ra, rb->width, rb->height);
}

static void derive_driver_caps(const PlatDriverCaps& hw, u8* caps)
{
    // Only the hardware caps become flags; the emulation caps are written to diagnostics and go no
    // further. Each flag is 0 or 1.
    caps[DRV_PALETTE8] = (hw.palette_caps & PC_8BIT) != 0;
    caps[DRV_PALETTE_ALPHA] = (hw.palette_caps & PC_ALPHA) != 0;
    caps[DRV_PRIMARY_GAMMA] = (hw.caps2 & DC2_PRIMARYGAMMA) != 0;
    caps[DRV_BLT] = (hw.caps & DC_BLT) != 0;
    caps[DRV_BLT_STRETCH] = (hw.caps & DC_BLTSTRETCH) != 0;
    caps[DRV_BLT_COLOUR_FILL] = (hw.caps & DC_BLTCOLORFILL) != 0;
    caps[DRV_COLOUR_KEY] = (hw.caps & DC_COLORKEY) != 0;
    caps[DRV_NO_PAGE_LOCK] = (hw.caps2 & DC2_NOPAGELOCKREQUIRED) != 0;
}

// The booleans that come from the description; the texture-format ones are
// set when the device is opened.
static void derive_device_caps(const PlatDeviceDesc& d, u8* c)
{
    // has is true when any of the given bits is set, so a test on two shading bits is met by
    // either one.
    auto has = [](u32 word, u32 bits) -> u8 { return (word & bits) != 0; };
    c[CAP_SOFTWARE_DEVICE] = has(d.device_kind, DK_SOFTWARE_DEVICE);
    c[CAP_SOFTWARE_RASTERIZER] = has(d.device_kind, DK_SOFTWARE_RASTERIZER);
    c[CAP_DITHER] = has(d.raster_caps, RC_DITHER);
    c[CAP_ALPHA_TEST_GREATER] = has(d.alpha_cmp_caps, CMP_GREATER);
    // A device that hides surfaces without a Z buffer is taken not to need one. CAP_DEPTH_SWITCH
    // is always 1 and CAP_CLAMP always 0 here.
    c[CAP_ZBUFFER] = !has(d.raster_caps, RC_ZBUFFERLESSHSR);
    c[CAP_DEPTH_SWITCH] = 1;
    c[CAP_ZBIAS] = has(d.raster_caps, RC_ZBIAS);
    c[CAP_PERSPECTIVE] = has(d.texture_caps, TC_PERSPECTIVE);
    c[CAP_COLOUR_KEY] = has(d.texture_caps, TC_TRANSPARENCY);
    c[CAP_BILINEAR] = has(d.filter_caps, FC_MAGFLINEAR) && has(d.filter_caps, FC_MINFLINEAR);
    c[CAP_CLAMP] = 0;
    c[CAP_ALPHA_BLEND] = has(d.src_blend_caps, BLEND_SRCALPHA) && has(d.dest_blend_caps, BLEND_INVSRCALPHA);
    // The flags built on CAP_ALPHA_BLEND and CAP_MODULATE are set after them, as they read the
    // values just written.
    c[CAP_ALPHA_PALETTE] = c[CAP_ALPHA_BLEND] && has(d.texture_caps, TC_ALPHAPALETTE);
    c[CAP_MODULATE] = has(d.texture_op_caps, TO_MODULATE);
    c[CAP_MODULATE_ALPHA] = c[CAP_MODULATE] && has(d.texture_blend_caps, TB_MODULATEALPHA);
    c[CAP_GOURAUD] = has(d.shade_caps, SH_COLORGOURAUDMONO | SH_COLORGOURAUDRGB);
    c[CAP_ALPHA_SHADE] = c[CAP_ALPHA_BLEND] && has(d.shade_caps, SH_ALPHAFLATBLEND | SH_ALPHAFLATSTIPPLED |
                                                                   SH_ALPHAGOURAUDBLEND | SH_ALPHAGOURAUDSTIPPLED);
    c[CAP_GOURAUD_ALPHA] = c[CAP_ALPHA_BLEND] && has(d.shade_caps, SH_ALPHAGOURAUDBLEND | SH_ALPHAGOURAUDSTIPPLED);
    c[CAP_GOURAUD_SPECULAR] = has(d.shade_caps, SH_SPECULARGOURAUDMONO | SH_SPECULARGOURAUDRGB);
    c[CAP_ADDITIVE] = has(d.src_blend_caps, BLEND_ONE) && has(d.dest_blend_caps, BLEND_ONE);
    c[CAP_TEXTURE_ALPHA] = c[CAP_ALPHA_BLEND] && has(d.texture_caps, TC_ALPHA);
    // exact_pair holds when the source caps are exactly ONE and SRCALPHA and the destination caps
    // exactly ZERO and INVSRCALPHA. In that case CAP_SOURCE_ONE stays 0 even though ONE is
    // offered.
    bool exact_pair = d.src_blend_caps == (BLEND_ONE | BLEND_SRCALPHA) &&
                      d.dest_blend_caps == (BLEND_ZERO | BLEND_INVSRCALPHA);
    c[CAP_SOURCE_ONE] = c[CAP_ALPHA_BLEND] && has(d.src_blend_caps, BLEND_ONE) && !exact_pair;
    // Set when alpha shading is available only through the stippled modes.
    c[CAP_STIPPLE_ONLY] = c[CAP_ALPHA_SHADE] && !has(d.shade_caps, SH_ALPHAFLATBLEND | SH_ALPHAGOURAUDBLEND);
}

static bool passes_minimum(const PlatDeviceDesc& d)
{
    // All four valid-field bits must be present, along with RGB colour, both texture ops, one
    // blend stage, no-cull and less-or-equal Z compare. A device lacking any of them is written to
    // diagnostics but not kept.
    const u32 needed = DV_DEVCAPS | DV_TRICAPS | DV_RENDERDEPTHS | DV_ZDEPTHS;
    return (d.valid & needed) == needed && (d.color_model & CM_RGB) && (d.texture_op_caps & TO_DISABLE) &&
           (d.texture_op_caps & TO_SELECTARG1) && d.max_blend_stages >= 1 && (d.cull_caps & CULL_NONE) &&
           (d.z_cmp_caps & CMP_LESSEQUAL);
}

struct DeviceWalk {
    // Passed through plat_enum_devices as ctx: the platform object to enumerate with, and the
    // driver record that devices are added to.
    PlatDriver* platform;
    DisplayDriver* driver;
};

struct ModeWalk {
    // The device being filled and its hardware description, whose depth masks decide which Z and
    // display formats are taken.
    RenderDevice* device;
    const PlatDeviceDesc* desc;
};

static bool offer_depth_format(const PlatPixelFormat& f, void* ctx)
{
    auto* walk = static_cast<ModeWalk*>(ctx);
    char label[32];
    // Every offered format is written to diagnostics before the filter, so the file lists rejected
    // ones too.
    std::snprintf(label, sizeof label, "%u bit", f.bit_count);
    disp_diag_pixel_format(label, f);
    u32 bits = f.bit_count;
    // Formats that are not Z buffers, or whose depth the hardware description does not list, are
    // skipped.
    if (!(f.flags & PF_ZBUFFER) || !(walk->desc->z_depths & plat_depth_bit(bits)))
        return true;
    // Kept as designed: the choice starts at 0 bits, so the second test can
    // never hold and only 8- and 16-bit formats are chosen.
    u32 chosen = walk->device->depth_format.bit_count;
    if ((bits <= 16 && bits > chosen) || (bits > 16 && bits < chosen))
        walk->device->depth_format = f;
    return true;
}

static DisplayFormat* format_of_depth(RenderDevice* device, u32 bpp)
{
    for (ListNode* n = device->formats.first; n; n = n->next) {
        auto* f = reinterpret_cast<DisplayFormat*>(n);
        if (f->bpp == bpp)
            return f;
    }
    auto* f = new_record<DisplayFormat>("Couldn't create display format enumeration record");
    char name[32];
    std::snprintf(name, sizeof name, "%u bit", bpp);
    f->name = copy_text(name);
    f->bpp = bpp;
    // The new format copies the Z format chosen so far. enumerate_device lists Z formats before
    // display modes, so that choice is already final here.
    f->depth_format = device->depth_format;
    // Appended in the order met; enumerate_device sorts formats and resolutions afterwards.
    list_append(&device->formats, &f->node);
    return f;
}

static bool offer_mode(const PlatSurfaceDesc& mode, void* ctx)
{
    auto* walk = static_cast<ModeWalk*>(ctx);
    u32 bpp = mode.format.bit_count;
    char label[48];
    std::snprintf(label, sizeof label, "%ux%ux%u", mode.width, mode.height, bpp);
    disp_diag_mode(label, mode);
    const u32 needed = SD_WIDTH | SD_HEIGHT | SD_PIXELFORMAT;
    bool deep_enough = bpp == 16 || bpp == 24 || bpp == 32;
    // A mode is kept only when width, height and pixel format are all valid, the size is at least
    // 320x200 and the format is RGB. Its depth must be 16, 24 or 32 bits and one the device can
    // render to.
    if ((mode.flags & needed) != needed || mode.width < 320 || mode.height < 200 || !(mode.format.flags & PF_RGB) ||
        !deep_enough || !(walk->desc->render_depths & plat_depth_bit(bpp)))
        return true;
    DisplayFormat* format = format_of_depth(walk->device, bpp);
    // A size already listed in this format is skipped: 640x480x16 offered at two refresh rates
    // keeps only the first mode.
    for (ListNode* n = format->resolutions.first; n; n = n->next) {
        auto* r = reinterpret_cast<DisplayResolution*>(n);
        if (r->width == mode.width && r->height == mode.height)
            return true;
    }
    auto* r = new_record<DisplayResolution>("Couldn't create display resolution enumeration record");
    char name[32];
    std::snprintf(name, sizeof name, "%ux%u", mode.width, mode.height);
    r->name = copy_text(name);
    r->width = mode.width;
    r->height = mode.height;
    r->mode = mode;
    list_append(&format->resolutions, &r->node);
    return true;
}

static void enumerate_device(DeviceWalk* walk, const PlatDeviceInfo& info, RenderDevice* device)
{
    device->guid_value = info.guid;
    // guid points at the record's own copy, so it stays valid after info is gone.
    device->guid = &device->guid_value;
    device->name = copy_text(info.name);
    device->drawn_in_software = info.drawn_in_software;
    disp_diag_mark(DIAG_BEGIN_ENTRY, info.name);
    disp_diag_guid("GUID", &info.guid);
    disp_diag_text("Description", info.description);
    disp_diag_text("Name", info.name);
    disp_diag_device_desc("HW Device Desc", *info.hw);
    disp_diag_device_desc("HEL Device Desc", *info.hel);
    // Caps are derived before the minimum test because CAP_ZBUFFER decides whether Z formats are
    // enumerated.
    derive_device_caps(*info.hw, device->caps);
    bool keep = false;
    if (passes_minimum(*info.hw)) {
        ModeWalk modes{device, info.hw};
        if (device->caps[CAP_ZBUFFER]) {
            disp_diag_mark(DIAG_BEGIN_LIST, "Z Buffer Formats");
            // The Z formats must come before the modes, because format_of_depth copies the choice
            // into each new format.
            if (u32 r = plat_enum_zbuffer_formats(walk->platform, info.guid, offer_depth_format, &modes))
                throw d3d_exception("Couldn't enumerate depth buffer formats", r);
            disp_diag_mark(DIAG_END_LIST, nullptr);
        }
        disp_diag_mark(DIAG_BEGIN_LIST, "Display Modes");
        if (u32 r = plat_enum_display_modes(walk->platform, offer_mode, &modes))
            throw ddraw_exception("Couldn't enumerate display modes", r);
        disp_diag_mark(DIAG_END_LIST, nullptr);
        disp_list_sort(&device->formats, format_order);
        for (ListNode* n = device->formats.first; n; n = n->next)
            disp_list_sort(&reinterpret_cast<DisplayFormat*>(n)->resolutions, resolution_order);
        // A device is kept only with at least one format and, where a Z buffer is needed, a chosen
        // Z depth; otherwise it is freed here. A throw above leaves the device unlisted for
        // offer_device to free, and the END marks for it are not written.
        keep = device->formats.first && (!device->caps[CAP_ZBUFFER] || device->depth_format.bit_count != 0);
    }
    disp_diag_mark(DIAG_END_ENTRY, nullptr);
    if (keep)
        list_append(&walk->driver->devices, &device->node);
    else
        free_device(device);
}

static bool offer_device(const PlatDeviceInfo& info, void* ctx)
{
    auto* walk = static_cast<DeviceWalk*>(ctx);
    RenderDevice* device = nullptr;
    try {
        device = new_record<RenderDevice>("Couldn't create Direct3D enumeration record");
        enumerate_device(walk, info, device);
    } catch (const dulvo_exception& e) {
        // One device's failure is printed, and the walk goes on with the next device.
        debug_print("%s", e.message().c_str());
        // A device is listed only once nothing more can fail.
        if (device)
            free_device(device);
    }
    return true;
}

static void enumerate_driver(const PlatDriverInfo& info, DisplayDriver* driver, PlatDriver** platform)
{
    driver->name = copy_text(info.description);
    // A null info.guid leaves driver->guid null; otherwise it points at the record's own copy.
    if (info.guid) {
        driver->guid_value = *info.guid;
        driver->guid = &driver->guid_value;
    }
    driver->monitor = info.monitor;
    disp_diag_mark(DIAG_BEGIN_ENTRY, info.description);
    disp_diag_guid("GUID", info.guid);
    disp_diag_text("Description", info.description);
    disp_diag_text("Name", info.name);
    disp_diag_monitor("Monitor", info.monitor);
    // plat_driver_create writes the caller's platform, which offer_driver releases after the try
    // whether or not a later step throws.
    if (u32 r = plat_driver_create(info.guid, platform))
        throw ddraw_exception("Couldn't create DirectDraw device", r);
    if (!plat_driver_d3d(*platform))
        throw ddraw_exception("Couldn't get Direct3D3 interface", PLAT_ERR_UNSUPPORTED);
    PlatDriverCaps hw{}, hel{};
    if (u32 r = plat_driver_caps(*platform, &hw, &hel))
        throw ddraw_exception("Couldn't get DirectDraw capabilities", r);
    disp_diag_driver_caps("Driver Caps", hw);
    disp_diag_driver_caps("HEL Caps", hel);
    derive_driver_caps(hw, driver->caps);
    disp_diag_mark(DIAG_BEGIN_LIST, "D3D Devices");
    DeviceWalk walk{*platform, driver};
    if (u32 r = plat_enum_devices(*platform, offer_device, &walk))
        throw d3d_exception("Couldn't enumerate Direct3D devices", r);
    disp_diag_mark(DIAG_END_LIST, nullptr);
    // Devices are sorted only after all were offered, with software devices first by device_order.
    disp_list_sort(&driver->devices, device_order);
    disp_diag_mark(DIAG_END_ENTRY, nullptr);
}

static bool offer_driver(const PlatDriverInfo& info, void*)
{
    DisplayDriver* driver = nullptr;
    PlatDriver* platform = nullptr;
    try {
        driver = new_record<DisplayDriver>("Couldn't create DirectDraw enumeration record");
        enumerate_driver(info, driver, &platform);
        // A driver whose devices all failed or were dropped is freed rather than listed.
        if (driver->devices.first)
            list_append(&gDisplayDrivers, &driver->node);
        else
            free_driver(driver);
    } catch (const dulvo_exception& e) {
        debug_print("%s", e.message().c_str());
        if (driver)
            free_driver(driver);
    }
    // Released on both paths once this driver's enumeration is over.
    plat_driver_release(platform);
    return true;
}

// Opens every resolution of the tree once and writes what the open device
// reports.
static void diagnose_modes()
{
    // Nesting follows the tree: a list for each driver, device and format, and an entry for each
    // resolution.
    disp_diag_mark(DIAG_BEGIN_LIST, "Initialisation");
    for (ListNode* dn = gDisplayDrivers.first; dn; dn = dn->next) {
        auto* driver = reinterpret_cast<DisplayDriver*>(dn);
        disp_diag_mark(DIAG_BEGIN_LIST, driver->name);
        for (ListNode* vn = driver->devices.first; vn; vn = vn->next) {
            auto* device = reinterpret_cast<RenderDevice*>(vn);
            disp_diag_mark(DIAG_BEGIN_LIST, device->name);
            for (ListNode* fn = device->formats.first; fn; fn = fn->next) {
                auto* format = reinterpret_cast<DisplayFormat*>(fn);
                disp_diag_mark(DIAG_BEGIN_LIST, format->name);
                for (ListNode* rn = format->resolutions.first; rn; rn = rn->next) {
                    auto* res = reinterpret_cast<DisplayResolution*>(rn);
                    disp_diag_mark(DIAG_BEGIN_ENTRY, res->name);
                    // Each step runs only when the one before succeeded. The caps and texture
                    // formats are written whether or not the mode opened.
                    bool opened = disp_open_driver(driver) && disp_set_mode(format, res, driver, device) &&
                                  disp_open_device(device);
                    if (!opened)
                        disp_diag_mark(DIAG_ERROR, "Couldn't open mode");
                    disp_diag_bools(DIAG_DRIVER_BOOLS, "DirectDraw Capabilities", driver->caps, kDriverCapCount);
                    disp_diag_bools(DIAG_DEVICE_BOOLS, "Direct3D Capabilities", device->caps, kDeviceCapCount);
                    disp_diag_pixel_format("Indexed texture format", device->texture_formats[TEX_INDEXED]);
                    disp_diag_pixel_format("Normal texture format", device->texture_formats[TEX_PLAIN]);
                    disp_diag_pixel_format("Alpha texture format", device->texture_formats[TEX_ALPHA]);
                    disp_diag_pixel_format("Colourkey texture format", device->texture_formats[TEX_ONE_BIT_ALPHA]);
                    disp_diag_mark(DIAG_END_ENTRY, nullptr);
                    // Closed after every entry, so the next resolution opens from nothing.
                    disp_close();
                }
                disp_diag_mark(DIAG_END_LIST, nullptr);
            }
            disp_diag_mark(DIAG_END_LIST, nullptr);
        }
        disp_diag_mark(DIAG_END_LIST, nullptr);
    }
    disp_diag_mark(DIAG_END_LIST, nullptr);
}

static void free_tree()
{
    while (gDisplayDrivers.first) {
        ListNode* n = gDisplayDrivers.first;
        list_unlink(&gDisplayDrivers, n);
        free_driver(reinterpret_cast<DisplayDriver*>(n));
    }
    // The choice points into the records just freed; its sizes stay.
    DisplayChoice& c = gDisplayChoice;
    c.driver = nullptr;
    c.device = nullptr;
    c.format = nullptr;
    c.resolution = nullptr;
}

bool disp_enumerate()
{
    // The file is opened only when diagnostics are wanted and the file is not already open.
    if (gDisplayDiagnostics && !disp_diag_active())
        disp_diag_open();
    // A second enumeration closes the display and frees the old tree, clearing the choice's
    // pointers, before building anew.
    if (gDisplayDrivers.first) {
        disp_close();
        free_tree();
    }
    // The display layer is started once and stays started until disp_free_drivers.
    if (!sVideoStarted) {
        if (!plat_display_start()) {
            disp_diag_close();
            throw display_exception("Couldn't load DirectDraw library");
        }
        sVideoStarted = true;
    }
    disp_diag_mark(DIAG_BEGIN_ENTRY, "Enumeration");
    disp_diag_mark(DIAG_BEGIN_LIST, "DDraw Devices");
    if (u32 r = plat_enum_drivers(offer_driver, nullptr)) {
        // The diagnostics file is closed before the throw, so it still gets its final 0 byte.
        disp_diag_close();
        throw ddraw_exception("Couldn't enumerate DirectDraw devices", r);
    }
    disp_diag_mark(DIAG_END_LIST, nullptr);
    disp_diag_mark(DIAG_END_ENTRY, nullptr);
    // Modes are tried only while the file is open, and it is closed at the end, so the next
    // enumeration truncates and rewrites it.
    if (disp_diag_active()) {
        diagnose_modes();
        disp_diag_render_options("Preferences", gRenderOptions);
        disp_diag_close();
    }
    // True when at least one driver kept a device.
    return gDisplayDrivers.first != nullptr;
}

void disp_free_drivers()
{
    disp_close();
    free_tree();
    if (sVideoStarted)
        plat_display_stop();
    // Cleared so that the next disp_enumerate starts the display layer again.
    sVideoStarted = false;
}

static u32 mask_bits(u32 mask)
{
    // Counts the set bits, which is the width of a channel mask: 0xF800 gives 5.
    return static_cast<u32>(std::popcount(mask));
}

void disp_texture_format_name(const PlatPixelFormat& f, char* out, std::size_t size)
{
    // Masks 0xF800, 0x07E0 and 0x001F give "rgb 565". Alpha 0xF000 with 0x0F00, 0x00F0 and 0x000F
    // gives "argb 4444".
    if (f.flags & PF_PALETTEINDEXED8)
        std::snprintf(out, size, "indexed %u", f.bit_count);
    else if ((f.flags & PF_RGB) && (f.flags & PF_ALPHAPIXELS))
        std::snprintf(out, size, "argb %u%u%u%u", mask_bits(f.a_mask), mask_bits(f.r_mask), mask_bits(f.g_mask),
                      mask_bits(f.b_mask));
    else if (f.flags & PF_RGB)
        std::snprintf(out, size, "rgb %u%u%u", mask_bits(f.r_mask), mask_bits(f.g_mask), mask_bits(f.b_mask));
    else
        std::snprintf(out, size, "unknown format");
}

// The most wanted bits that one channel of the format lacks.
static u32 shortfall(const PlatPixelFormat& f, const u32 wanted[4])
{
    const u32 masks[4] = {f.r_mask, f.g_mask, f.b_mask, f.a_mask};
    u32 worst = 0;
    for (int i = 0; i < 4; ++i) {
        u32 have = mask_bits(masks[i]);
        // Only channels short of what is wanted count: against {5,5,5,0}, 565 gives 0 and 444
        // gives 1.
        if (wanted[i] > have && wanted[i] - have > worst)
            worst = wanted[i] - have;
    }
    return worst;
}

static void choose_rgb(TextureChoice* choice, TextureSlot slot, const PlatPixelFormat& f, const u32 wanted[4])
{
    if (choice->found[slot]) {
        const PlatPixelFormat& best = choice->formats[slot];
        u32 a = shortfall(f, wanted), b = shortfall(best, wanted);
        // The offered format replaces the current one only when it lacks fewer bits, or as few
        // bits with a lower bit count. So 565 at 16 bits beats 888 at 32 bits in either order, and
        // a full tie keeps the earlier format.
        if (a > b || (a == b && f.bit_count >= best.bit_count))
            return;
    }
    choice->formats[slot] = f;
    choice->found[slot] = true;
}

void disp_texture_format_offer(TextureChoice* choice, const PlatPixelFormat& f)
{
    const u32 any_index = PF_PALETTEINDEXED1 | PF_PALETTEINDEXED2 | PF_PALETTEINDEXED4 | PF_PALETTEINDEXED8;
    bool depth_ok = f.bit_count == 8 || f.bit_count == 16 || f.bit_count == 32;
    bool clean = !(f.flags & (PF_ZPIXELS | PF_COMPRESSED | PF_FOURCC));
    // An 8-bit palette format without PALETTEINDEXEDTO8, alpha or Z takes the indexed slot, and
    // the last one offered wins.
    if ((f.flags & PF_PALETTEINDEXED8) && !(f.flags & PF_PALETTEINDEXEDTO8) && !(f.flags & PF_ALPHAPIXELS) &&
        !(f.flags & PF_ZPIXELS)) {
        choice->formats[TEX_INDEXED] = f;
        choice->found[TEX_INDEXED] = true;
    }
    // The RGB slots take only 8, 16 or 32 bits with no Z, compression or FourCC.
    if (!(f.flags & PF_RGB) || !depth_ok || !clean)
        return;
    static const u32 plain[4] = {5, 5, 5, 0}, alpha[4] = {5, 5, 5, 5}, one_bit[4] = {5, 5, 5, 1};
    // The plain slot takes any RGB format without palette flags, alpha formats included, ranked
    // against 5, 5 and 5 bits.
    if (!(f.flags & any_index))
        choose_rgb(choice, TEX_PLAIN, f, plain);
    if (f.flags & PF_ALPHAPIXELS) {
        // The alpha slot needs an alpha mask other than 0 or 1, while the one-bit slot takes every
        // alpha format. Against {5,5,5,5}, 4444 lacks 1 bit and 1555 lacks 4, so 4444 wins.
        // Against {5,5,5,1}, 1555 lacks none and wins.
        if (f.a_mask != 0 && f.a_mask != 1)
            choose_rgb(choice, TEX_ALPHA, f, alpha);
        choose_rgb(choice, TEX_ONE_BIT_ALPHA, f, one_bit);
    }
}
