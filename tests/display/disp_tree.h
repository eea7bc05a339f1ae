#pragma once
// Display trees for the headless back end: hardware-style devices that pass
// the renderer's minimum, drivers with chosen modes.
#include "platform/headless/plat_display_headless.h"

#include <string>
#include <vector>

inline Guid test_guid(u32 n)
{
    return Guid{0xD15E0000u + n, 0x1111, 0x2222, {0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, static_cast<u8>(n)}};
}

// A device that passes the minimum, with the given render and depth-buffer
// depths, colour keying and a plain 565 texture format.
inline HeadlessDevice test_device(u32 n, u32 render_depths, std::vector<u32> z_bits = {16})
{
    HeadlessDevice d{};
    d.guid = test_guid(n);
    d.name = "device " + std::to_string(n);
    d.description = "test device " + std::to_string(n);
    PlatDeviceDesc& h = d.hw;
    h.size = sizeof h;
    h.valid = DV_DEVCAPS | DV_TRICAPS | DV_RENDERDEPTHS | DV_ZDEPTHS | DV_COLORMODEL;
    h.color_model = CM_RGB;
    h.render_depths = render_depths;
    h.z_cmp_caps = CMP_LESSEQUAL;
    h.texture_op_caps = TO_DISABLE | TO_SELECTARG1 | TO_MODULATE;
    h.max_blend_stages = 2;
    h.cull_caps = CULL_NONE;
    h.texture_caps = TC_PERSPECTIVE | TC_TRANSPARENCY;
    for (u32 bits : z_bits) {
        h.z_depths |= plat_depth_bit(bits);
        d.zbuffer_formats.push_back(headless_zbuffer_format(bits));
    }
    d.hel = h;
    d.texture_formats.push_back(headless_rgb_format(16, 0xF800, 0x7E0, 0x1F, 0));
    return d;
}

inline HeadlessDriver test_driver(bool primary, u32 n, std::vector<HeadlessDevice> devices,
                                  std::vector<PlatSurfaceDesc> modes)
{
    HeadlessDriver d = headless_software_driver(640, 480);
    d.primary = primary;
    d.guid = test_guid(100 + n);
    d.name = "driver " + std::to_string(n);
    d.description = "test driver " + std::to_string(n);
    d.monitor = n;
    d.devices = std::move(devices);
    d.modes = std::move(modes);
    return d;
}
