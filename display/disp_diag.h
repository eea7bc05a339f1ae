#pragma once
// The display diagnostics file: a stream of records written while the
// display tree is built and each mode is tried. A record is a tag byte
// (none for DIAG_UNTAGGED), a NUL-terminated label (none when null), then a
// payload whose size the tag fixes; the file ends with one 0 byte.
#include "core/render_options.h"
#include "platform/plat_display.h"

#include <string>

enum DiagTag : u8 {
    DIAG_ERROR = 1,
    DIAG_BEGIN_ENTRY = 2,
    DIAG_END_ENTRY = 3,
    DIAG_BEGIN_LIST = 4,
    DIAG_END_LIST = 5,
    DIAG_GUID = 6,
    DIAG_TEXT = 7,
    DIAG_MONITOR = 8,
    DIAG_DRIVER_CAPS = 9,
    DIAG_DEVICE_DESC = 10,
    DIAG_PIXEL_FORMAT = 11,
    DIAG_MODE = 12,
    DIAG_DRIVER_BOOLS = 16,
    DIAG_DEVICE_BOOLS = 17,
    DIAG_RENDER_OPTIONS = 18,
    DIAG_UNTAGGED = 255,
};

// The file's name for a computer name: its letters and digits, "unnamed"
// when none are left, then ".dispdiag".
std::string disp_diag_file_name(const char* computer_name);
// Creates the file in the current folder through the platform's writer and
// writes the computer name; false when it cannot be made (the program runs
// on without it). That, or a write the file system refused (a full disk),
// is warned about once a run, and the file then takes nothing more.
bool disp_diag_open();
bool disp_diag_active();
// Writes the final 0 byte and closes the file.
void disp_diag_close();
// As a fresh run: the next failure is warned about again (tests).
void disp_diag_forget_failure();

// A record without payload (error, begin and end of entries and lists).
void disp_diag_mark(DiagTag tag, const char* label);
void disp_diag_guid(const char* label, const Guid* guid);
void disp_diag_text(const char* label, const char* text);
void disp_diag_monitor(const char* label, u32 monitor);
void disp_diag_driver_caps(const char* label, const PlatDriverCaps& caps);
void disp_diag_device_desc(const char* label, const PlatDeviceDesc& desc);
void disp_diag_pixel_format(const char* label, const PlatPixelFormat& format);
void disp_diag_mode(const char* label, const PlatSurfaceDesc& mode);
void disp_diag_bools(DiagTag tag, const char* label, const u8* values, u32 count);
void disp_diag_render_options(const char* label, const RenderOptions& options);

