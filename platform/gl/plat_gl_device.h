#pragma once
// The GL device's record and the pieces its files share.
#include "platform/gl/plat_gl_funcs.h"
#include "platform/plat_display_backend.h"

#include <vector>

constexpr u32 kGlRenderStates = 128;
constexpr u32 kGlStages = 8;
constexpr u32 kGlStageStates = 32;

// The GL state the draws set, as last sent, so that a draw sends only what
// differs from the draw before; kGlUnknown after anything else touched it.
enum GlShadowSlot : u32 {
    SH_PROGRAM, SH_FRAMEBUFFER, SH_DEPTH_TEST, SH_DEPTH_FUNC, SH_DEPTH_MASK, SH_COLOUR_MASK, SH_BLEND, SH_BLEND_FUNC,
    SH_CULL, SH_CULL_FACE, SH_TEXTURE0, SH_TEXTURE1, SH_HALF_SIZE, SH_SLOTS
};
constexpr u64 kGlUnknown = ~0ull;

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
    u64 sampling; // filters and wrap modes as last set on it; kGlUnknown after an upload
};

// The program and where its uniforms are.
struct GlProgram {
    GLuint program;
    GLint half_size, texels, key;
};

// The states a draw's vertices carry to the program (after the 32 bytes of
// each transformed-and-lit vertex): flags and stage 0's operations packed
// in `flags` (bit 0 flat, 1 textured, 2 keyed, 3 clamped; 4-6 colour
// operation, 7 and 8 its arguments are the texture; 9-11 alpha operation,
// 12 and 13 its arguments; 14-17 alpha function; 18 filtered), in `depth`
// the z bias in 1/65536 steps (bits 0-4) and the alpha reference (bits
// 8-15), and in `rect` the least and greatest u and v of the draw's
// vertices, which a filtered draw samples no texel outside.
struct GlDrawState {
    u32 flags;
    u32 depth;
    float rect[4];
};
constexpr u32 kGlVertexBytes = kTlVertexBytes + sizeof(GlDrawState);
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
    // The draws' vertices and indices go one after another into the two
    // buffers, each written where no queued draw reads, so the driver never
    // has to finish drawing first; a full buffer is given new storage.
    GLsizeiptr vertex_size, vertex_used;
    GLsizeiptr index_size, index_used;
    u32 rs[kGlRenderStates];
    u32 tss[kGlStages][kGlStageStates];
    PlatSurface* texture;
    std::vector<GlTexture> textures;
    std::vector<u8> scratch;
    GlDrawState draw_state; // of the draw being made
    std::vector<u8> vertices; // its vertices with the state, as streamed
};

struct GlViewport {
    PlatViewportDesc desc;
    GlDevice* device;
};

// The context's state as the draws last sent it (every device shares the one
// context). Forgotten whenever anything else sets state, binds or deletes.
extern u64 gGlShadow[SH_SLOTS];
void gl_state_forget();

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
GlTexture* gl_texture_get(GlDevice* device, PlatSurface* surface);
void gl_texture_prune(GlDevice* device);
void gl_texture_free_all(GlDevice* device);

// Every open device, for the read-back of a target and eviction.
extern std::vector<GlDevice*> gGlDevices;
