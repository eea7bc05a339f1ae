#pragma once
// The GL device's record and the pieces its files share.
#include "platform/gl/plat_gl_funcs.h"
#include "platform/plat_display_backend.h"

#include <vector>

constexpr u32 kGlRenderStates = 128;
constexpr u32 kGlStages = 8;
constexpr u32 kGlStageStates = 32;

// One texture surface as uploaded, with what it was made from.
struct GlTexture {
    const PlatSurface* surface;
    u64 serial;
    u32 revision;
    u64 palette_serial;
    u32 palette_revision;
    GLuint texels;
    GLuint key; // R8: 255 where the raw texel lies in the colour key's range
    bool keyed; // any texel was keyed
};

// The program and where its uniforms are.
struct GlProgram {
    GLuint program;
    GLint half_size, bias, flat, has_texture, texels, key, key_on, clamp;
    GLint colour_op, colour_arg1, colour_arg2, alpha_op, alpha_arg1, alpha_arg2, alpha_func, alpha_ref;
};
struct GlDevice {
    PlatDriver* driver;
    PlatSurface* target;
    u32 width;
    u32 height;
    GLuint framebuffer;
    GLuint colour;
    GLuint depth;
    u32 target_revision; // the memory revision the framebuffer holds
    GlProgram program;
    GLuint vertex_array;
    GLuint vertex_buffer;
    GLuint index_buffer;
    u32 rs[kGlRenderStates];
    u32 tss[kGlStages][kGlStageStates];
    PlatSurface* texture;
    std::vector<GlTexture> textures;
    std::vector<u8> scratch;
};

struct GlViewport {
    PlatViewportDesc desc;
    GlDevice* device;
};

bool gl_program_make(GlProgram* out);
void gl_program_free(GlProgram* program);

// The framebuffer of the target, and the target's memory in and out of it.
bool gl_target_make(GlDevice* device);
void gl_target_free(GlDevice* device);
// Before drawing: the framebuffer bound, holding what memory holds.
void gl_target_begin(GlDevice* device);
// After drawing: memory is stale until read back.
void gl_target_drawn(GlDevice* device);

// The texture of a surface, uploaded again when it changed; null for none.
const GlTexture* gl_texture_get(GlDevice* device, PlatSurface* surface);
void gl_texture_prune(GlDevice* device);
void gl_texture_free_all(GlDevice* device);

// Every open device, for the read-back of a target and eviction.
extern std::vector<GlDevice*> gGlDevices;
