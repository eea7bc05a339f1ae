#pragma once
// The hardware device on OpenGL 3.3 core: what the back ends enumerate
// beside the software device and the 3D interface their drivers hand out.
// It draws into an offscreen framebuffer of the render target's size, and
// the target's memory is brought up to date from it before anything else
// reads it (present, lock, blit), so flip, gamma and screenshots stay the
// shared code's.
#include "platform/plat_display.h"

extern const Guid kPlatGlDeviceGuid;
extern const char kPlatGlDeviceName[];
extern const char kPlatGlDeviceDescription[];
// Exactly what the device does: every depth and alpha comparison, the six
// blend factors, Gouraud and flat shading, colour key, z bias, bilinear.
void plat_gl_device_desc(PlatDeviceDesc* out);
// Its depth buffer: 16 bits, as the software device's.
void plat_gl_zbuffer_format(PlatPixelFormat* out);
// Plain 565, one-bit 1555, alpha 4444 and 8888, and 8-bit indexed (expanded
// through the palette when uploaded).
u32 plat_gl_texture_formats(const PlatPixelFormat** out);

// Whether the back end's context opens at 3.3 core with every entry point;
// asked once, then remembered. The cause of a "no" is in plat_failure_text.
bool plat_gl_available();
// Whether an OpenGL renders in software: its GL_RENDERER names llvmpipe,
// softpipe or swrast, or its context is not hardware-accelerated.
bool plat_gl_renderer_in_software(const char* renderer, bool accelerated);
// The same of this machine's context, asked when plat_gl_available first
// opens one; false where none opens.
bool plat_gl_in_software();
const PlatD3d* plat_gl_d3d();
// Drops the uploads of the driver's devices; the next draw makes them again.
void plat_gl_evict(PlatDriver* driver);
