// "Display Mode": driver, device, depth and size stepped through the
// display tree, a tried mode opened at once, and its accept/reject
// count-down. Only an accepted mode reaches the settings store.
#include "game/menu.h"

#include <cstdio>

#include "core/render_options.h"
#include "display/disp_open.h"
#include "display/disp_quality.h"
#include "game/game_settings.h"
#include "platform/plat_clock.h"
#include "render/render_services.h"

// Set only by menu_display_accept_current and menu_accept_mode. menu_try_mode does nothing while
// the edited choice has the same four records as this one.
DisplayChoice gDisplayAcceptedChoice;
// Holds the edited choice while menu_open_stored_mode runs, so menu_try_mode can put it back after
// a failed try.
DisplayChoice gDisplayFallbackChoice;
i32 gMenuDisplayLevel;
u8 gMenuDeviceKindChanged;
u32 gMenuModeTryTime;

namespace {

MenuItem sDisplayItems[8];
MenuItem sAcceptItems[3];
// Text of the accept menu's first row, rewritten each frame by menu_accept_countdown.
char sCountdownText[16];

enum : i32 { LEVEL_DRIVER = 1, LEVEL_DEVICE = 2, LEVEL_FORMAT = 3, LEVEL_LABELS = 4 };

// Rows 2-5 are driver, device, format and resolution; menu_display_resolve writes their labels in
// that order.
constexpr i32 kDriverRow = 2;
constexpr i32 kRejectRow = 2;
constexpr i32 kAcceptRow = 1;

bool menu_software(const RenderDevice* device)
{
    return device && device->caps[CAP_SOFTWARE_DEVICE];
}

// Shows "-" when the record or its name is absent.
const char* menu_record_name(const char* name, const void* record)
{
    return record && name ? name : "-";
}

// The neighbour in a list, wrapping; a list of one (or none) stays put
// silently.
ListNode* menu_step_record(ListHead* list, ListNode* current)
{
    // With no current record, an empty list or a list of one, returns the record unchanged without
    // sound. Otherwise it clicks and wraps: left from the first gives the last, and any other key
    // from the last gives the first.
    if (!current || !list->first || list->first == list->last)
        return current;
    menu_sound(kMenuSoundMove);
    menu_event(15);
    if (menu_left_pressed())
        return current->prev ? current->prev : list->last;
    return current->next ? current->next : list->first;
}

// First looks for an exact match, giving up at the first format that compares greater. Failing
// that, it starts from the first format and keeps the nearest by disp_format_compare_nearest. An
// empty list returns null.
DisplayFormat* menu_find_format(RenderDevice* device, i64 wanted)
{
    ListNode* first = device->formats.first;
    for (ListNode* n = first; n; n = n->next) {
        i64 d = disp_format_compare(reinterpret_cast<DisplayFormat*>(n), wanted);
        if (d == 0)
            return reinterpret_cast<DisplayFormat*>(n);
        if (d > 0)
            break;
    }
    auto* best = reinterpret_cast<DisplayFormat*>(first);
    for (ListNode* n = first ? first->next : nullptr; n; n = n->next)
        if (disp_format_compare_nearest(reinterpret_cast<DisplayFormat*>(n), best, wanted) > 0)
            best = reinterpret_cast<DisplayFormat*>(n);
    return best;
}

// Makes the same two passes over a format's resolutions, with width and height as the wanted
// value.
DisplayResolution* menu_find_resolution(DisplayFormat* format, i64 width, i64 height)
{
    ListNode* first = format->resolutions.first;
    for (ListNode* n = first; n; n = n->next) {
        i64 d = disp_res_compare(reinterpret_cast<DisplayResolution*>(n), width, height);
        if (d == 0)
            return reinterpret_cast<DisplayResolution*>(n);
        if (d > 0)
            break;
    }
    auto* best = reinterpret_cast<DisplayResolution*>(first);
    for (ListNode* n = first ? first->next : nullptr; n; n = n->next)
        if (disp_res_compare_nearest(reinterpret_cast<DisplayResolution*>(n), best, width, height) > 0)
            best = reinterpret_cast<DisplayResolution*>(n);
    return best;
}

// Returns the driver's device with the old device's Guid, or the list's last device when none
// matches. Without an old device or Guid, a default-constructed Guid is compared.
RenderDevice* menu_find_device(DisplayDriver* driver, const RenderDevice* old)
{
    Guid wanted = old && old->guid ? *old->guid : Guid{};
    for (ListNode* n = driver->devices.first; n; n = n->next)
        if (disp_guid_compare(reinterpret_cast<RenderDevice*>(n)->guid, wanted) == 0)
            return reinterpret_cast<RenderDevice*>(n);
    return reinterpret_cast<RenderDevice*>(driver->devices.last);
}

// What every opening of a mode needs after the display: the device's
// settings, the renderer's configuration and the texture pages; false when
// the pages cannot be built.
bool menu_mode_setup()
{
    // The texture pages are built only after the preset, the settings and the renderer
    // configuration. Gamma, image upload and the state resets follow only if the build succeeded.
    disp_apply_quality_preset();
    settings_load();
    gRender.render_configure();
    if (!gRender.texbank_parse())
        return false;
    disp_set_gamma(gRenderOptions.Brightness, gRenderOptions.Contrast, gRenderOptions.Gamma);
    gRender.rimg_upload();
    gRender.render_reset_states();
    gRender.sprite_reset_clip();
    return true;
}

// The stored mode again; when even that fails the program ends in order.
bool menu_open_stored_mode()
{
    // On failure the program is shut down and false is returned; callers then return without
    // touching the menus.
    if (disp_open_from_registry() && menu_mode_setup())
        return true;
    gShell.app_shutdown();
    return false;
}

// Compares record pointers, not their contents.
bool menu_same_records(const DisplayChoice& a, const DisplayChoice& b)
{
    return a.driver == b.driver && a.device == b.device && a.format == b.format && a.resolution == b.resolution;
}

void menu_cycle_to(i32 level)
{
    gMenuDisplayLevel = level;
    menu_display_resolve();
}

}  // namespace

// The display menu opens on the driver row; the accept menu's per-frame callback is the
// count-down.
MenuDesc gMenuDisplayMode = {42, 20, 8, 2, sDisplayItems, nullptr};
MenuDesc gMenuAcceptMode = {58, 20, 3, 1, sAcceptItems, menu_accept_countdown};

void menu_build_display_mode()
{
    MenuItem* m = sDisplayItems;
    constexpr u32 kLR = MENU_PAD_LEFT_RIGHT;
    m[0] = {ui_text(19), 0, nullptr, 0, MENU_NEWLINE, 0};
    m[1] = {nullptr, 0, nullptr, 0, MENU_NEWLINE, 0};
    m[2] = {"Driver", 1, menu_cycle_driver, 0, MENU_NEWLINE, kLR};
    m[3] = {"Device", 1, menu_cycle_device, 0, MENU_NEWLINE, kLR};
    m[4] = {"Format", 1, menu_cycle_format, 0, MENU_NEWLINE, kLR};
    m[5] = {"Resolution", 1, menu_cycle_resolution, 0, MENU_NEWLINE, kLR};
    m[6] = {ui_text(22), 1, menu_try_mode, 0, MENU_NEWLINE, MENU_PAD_SELECT};
    m[7] = {ui_text(23), 1, menu_back, 0, MENU_NEWLINE, MENU_PAD_SELECT};
    MenuItem* a = sAcceptItems;
    a[0] = {sCountdownText, 0, nullptr, 0, MENU_NEWLINE, 0};
    a[1] = {ui_text(24), 1, menu_accept_mode, 0, MENU_NEWLINE, MENU_PAD_SELECT};
    a[2] = {ui_text(25), 1, menu_reject_mode, 0, MENU_NEWLINE, MENU_PAD_SELECT};
}

void menu_display_accept_current()
{
    gDisplayAcceptedChoice = gDisplayChoice;
}

// The edited choice starts from the accepted one, and level 4 only rewrites the labels.
u32 menu_open_display_mode(u32)
{
    menu_enter(&gMenuDisplayMode);
    gDisplayChoice = gDisplayAcceptedChoice;
    menu_cycle_to(LEVEL_LABELS);
    return 0;
}

// Resolves from the changed level down: level 1 picks a device, level 2 a format and level 3 a
// resolution, each nearest to the previous pick. If the device kind changed between software and
// hardware, the current depth and size are stored for the old kind and the new kind's stored
// values are sought. Example: leaving a hardware device at 640 x 480 stores 640 and 480 as the
// hardware size and looks for the software size instead.
void menu_display_resolve()
{
    DisplayChoice& c = gDisplayChoice;
    i32 level = gMenuDisplayLevel;
    if (level == LEVEL_DRIVER && c.driver) {
        RenderDevice* old = c.device;
        RenderDevice* found = menu_find_device(c.driver, old);
        // At driver level, the kind change is judged from the old device and the newly picked one.
        gMenuDeviceKindChanged = menu_software(old) != menu_software(found);
        c.device = found;
    }
    if (level <= LEVEL_DEVICE && c.device) {
        i64 wanted = c.format ? c.format->bpp : 0;
        if (gMenuDeviceKindChanged) {
            if (menu_software(c.device)) {
                wanted = c.software_bpp;
                c.hardware_bpp = c.format ? c.format->bpp : c.hardware_bpp;
            } else {
                wanted = c.hardware_bpp;
                c.software_bpp = c.format ? c.format->bpp : c.software_bpp;
            }
        }
        c.format = menu_find_format(c.device, wanted);
    }
    if (level <= LEVEL_FORMAT && c.format) {
        i64 width = c.resolution ? c.resolution->width : 0;
        i64 height = c.resolution ? c.resolution->height : 0;
        if (gMenuDeviceKindChanged) {
            if (menu_software(c.device)) {
                c.hardware_width = static_cast<u32>(width);
                c.hardware_height = static_cast<u32>(height);
                width = c.software_width;
                height = c.software_height;
            } else {
                c.software_width = static_cast<u32>(width);
                c.software_height = static_cast<u32>(height);
                width = c.hardware_width;
                height = c.hardware_height;
            }
        }
        c.resolution = menu_find_resolution(c.format, width, height);
    }
    // Cleared so that the swap happens only once per change.
    gMenuDeviceKindChanged = 0;
    MenuItem* m = sDisplayItems + kDriverRow;
    m[0].label = menu_record_name(c.driver ? c.driver->name : nullptr, c.driver);
    m[1].label = menu_record_name(c.device ? c.device->name : nullptr, c.device);
    m[2].label = menu_record_name(c.format ? c.format->name : nullptr, c.format);
    m[3].label = menu_record_name(c.resolution ? c.resolution->name : nullptr, c.resolution);
}

u32 menu_cycle_driver(u32)
{
    DisplayChoice& c = gDisplayChoice;
    if (!c.driver)
        return 0;
    // Stepping the driver then re-picks the device, format and resolution below it.
    c.driver = reinterpret_cast<DisplayDriver*>(menu_step_record(&gDisplayDrivers, &c.driver->node));
    menu_cycle_to(LEVEL_DRIVER);
    return 0;
}

u32 menu_cycle_device(u32)
{
    DisplayChoice& c = gDisplayChoice;
    if (!c.driver || !c.device)
        return 0;
    RenderDevice* old = c.device;
    c.device = reinterpret_cast<RenderDevice*>(menu_step_record(&c.driver->devices, &old->node));
    // Judged here because the device was stepped before resolving, and level 2 skips the driver
    // block.
    gMenuDeviceKindChanged = menu_software(old) != menu_software(c.device);
    menu_cycle_to(LEVEL_DEVICE);
    return 0;
}

u32 menu_cycle_format(u32)
{
    DisplayChoice& c = gDisplayChoice;
    if (!c.device || !c.format)
        return 0;
    c.format = reinterpret_cast<DisplayFormat*>(menu_step_record(&c.device->formats, &c.format->node));
    menu_cycle_to(LEVEL_FORMAT);
    return 0;
}

u32 menu_cycle_resolution(u32)
{
    DisplayChoice& c = gDisplayChoice;
    if (!c.format || !c.resolution)
        return 0;
    c.resolution =
        reinterpret_cast<DisplayResolution*>(menu_step_record(&c.format->resolutions, &c.resolution->node));
    menu_cycle_to(LEVEL_LABELS);
    return 0;
}

u32 menu_try_mode(u32)
{
    if (menu_same_records(gDisplayChoice, gDisplayAcceptedChoice))
        return 0;
    // The texture pages are freed before the display closes; menu_mode_setup builds them again
    // after reopening.
    gRender.texbank_free();
    disp_close();
    if (disp_reopen() && menu_mode_setup()) {
        menu_enter(&gMenuAcceptMode);
        gMenuModeTryTime = plat_ms_time();
        // The count-down opens on Reject, so letting the time run out goes back to the accepted
        // mode. It is called once here so the row has its text before the first draw.
        gMenuAcceptMode.selected = kRejectRow;
        menu_accept_countdown(0);
        return 0;
    }
    // After a failed opening the stored mode is reopened, and the edited choice is restored so the
    // menu still shows what was tried.
    gDisplayFallbackChoice = gDisplayChoice;
    gRender.texbank_free();
    if (!menu_open_stored_mode())
        return 0;
    gDisplayChoice = gDisplayFallbackChoice;
    return 0;
}

u32 menu_accept_countdown(u32)
{
    // The 15 is kMenuModeTrialMs in seconds. At 3500 ms the text reads 12; from 15000 ms on it
    // reads 0, and the first frame past 15000 ms makes the decision.
    u32 elapsed = plat_ms_time() - gMenuModeTryTime;
    std::snprintf(sCountdownText, sizeof sCountdownText, "%d", 15 - static_cast<i32>(elapsed / 1000));
    if (elapsed <= kMenuModeTrialMs)
        return 0;
    // On time-out, the highlighted row decides between accept and reject.
    if (gMenuAcceptMode.selected == kAcceptRow)
        return menu_accept_mode(0);
    return menu_reject_mode(0);
}

u32 menu_accept_mode(u32)
{
    gDisplayAcceptedChoice = gDisplayChoice;
    disp_save_choice();
    // Pops back to the display menu, which also ends the count-down.
    gMenuCurrent = menu_pop();
    return 0;
}

u32 menu_reject_mode(u32)
{
    // Keeps the rejected choice in gDisplayFallbackChoice. Once the stored mode reopens, the edit
    // returns to the accepted choice and the labels are refreshed. If even the stored mode fails,
    // the program is shut down and the menus stay as they are.
    gDisplayFallbackChoice = gDisplayChoice;
    gRender.texbank_free();
    disp_close();
    if (!menu_open_stored_mode())
        return 0;
    gDisplayChoice = gDisplayAcceptedChoice;
    menu_cycle_to(LEVEL_LABELS);
    gMenuCurrent = menu_pop();
    return 0;
}
