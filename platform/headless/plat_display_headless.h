#pragma once
// Controls of the headless display: the tree of drivers, devices and modes
// it reports, the failures it injects, and the log of mode calls it saw.
// The default tree is one primary display of 1024 x 768 with the software
// device, as the SDL back end reports under its dummy driver.
#include "platform/plat_display.h"

#include <string>
#include <vector>

struct HeadlessDevice {
    Guid guid;
    std::string name;
    std::string description;
    PlatDeviceDesc hw;
    PlatDeviceDesc hel;
    std::vector<PlatPixelFormat> zbuffer_formats;
    std::vector<PlatPixelFormat> texture_formats;
    bool fail_create; // the 3D device cannot be made
    bool drawn_in_software; // its driver renders on the CPU
};

struct HeadlessDriver {
    bool primary; // listed with a null GUID
    Guid guid;
    std::string name;
    std::string description;
    u32 monitor;
    PlatDriverCaps hw;
    PlatDriverCaps hel;
    std::vector<HeadlessDevice> devices;
    std::vector<PlatSurfaceDesc> modes;
    bool fail_create;
    bool gl; // its 3D interface is the OpenGL device's, drawing through EGL
};

struct HeadlessMode {
    u32 width;
    u32 height;
    u32 bpp;
};

struct HeadlessDisplayFaults {
    bool start_fails;
    bool enum_fails;
    bool refuse_refresh_60;
    std::vector<HeadlessMode> refused_modes;
    bool surface_create_fails;
    bool lock_fails;
    bool gamma_read_fails;
    bool no_gamma_control;
    bool no_d3d;
    bool device_create_fails; // the OpenGL device cannot be made
    u32 flips_lost;  // that many flips report a lost surface
    bool begin_scene_fails;
    bool end_scene_fails;
    bool palette_set_fails;
};

// What a hardware device of the tree was asked to do, in order: "begin",
// "end", "clear F C Z" (flags, colour in hex, depth), "rs S V", "tss T S V"
// (stage, state, value), "tex T" or "tex T none", "draw P N" and
// "draw-indexed P N I" (primitive type, vertex count, index count). Draws
// keep their vertex bytes and indices, bindings their texture.
struct HeadlessD3dCall {
    std::string text;
    const PlatSurface* texture;
    std::vector<u8> vertices;
    std::vector<u16> indices;
};
const std::vector<HeadlessD3dCall>& headless_d3d_calls();
void headless_d3d_clear_calls();

// Back to the default tree, no faults, an empty log, computer name "headless".
void headless_display_reset();
void headless_display_set_drivers(const std::vector<HeadlessDriver>& drivers);
HeadlessDisplayFaults& headless_display_faults();
void headless_display_set_computer_name(const char* name); // null: none
// Frames presented (flips that showed something) since the program began.
u32 headless_present_count();
// Marks every surface of every open driver lost.
void headless_display_lose_surfaces();
// One entry per mode call, "mode 640x480x16@60", "restore", "coop 1", and
// per palette change "palette FIRST COUNT" and texture eviction "evict".
const std::vector<std::string>& headless_display_calls();
void headless_display_clear_calls();

// Builders for test trees.
HeadlessDriver headless_software_driver(u32 desktop_width, u32 desktop_height);
// The software driver with the OpenGL device listed first, as the SDL back
// end lists it where a context opens.
HeadlessDriver headless_gl_driver(u32 desktop_width, u32 desktop_height);
PlatSurfaceDesc headless_mode(u32 width, u32 height, u32 bpp);
PlatPixelFormat headless_rgb_format(u32 bits, u32 r, u32 g, u32 b, u32 a);
PlatPixelFormat headless_zbuffer_format(u32 bits);
