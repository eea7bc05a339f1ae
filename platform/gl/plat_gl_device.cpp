// The 3D interface on OpenGL: the device on a render target, its viewports,
// scenes and clears, the render and stage states kept as the numbers they
// were sent as and turned into GL state at each draw, and the draws of
// transformed-and-lit vertices.
#include "platform/gl/plat_gl.h"
#include "platform/gl/plat_gl_device.h"
#include "platform/plat_failure.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

// Room for the vertices and indices of many draws (see stream).
constexpr GLsizeiptr kVertexStream = 4 << 20;
// Both sizes are in bytes: 4 MiB of vertices and 1 MiB of indices. They are also the least size
// stream gives a buffer when it has to make new storage.
constexpr GLsizeiptr kIndexStream = 1 << 20;

// The interface's handles are these records.
static GlDevice* gl_device(PlatDevice3D* handle)
{
    // A device handle is the GlDevice pointer create_device hands out, so the cast gives that
    // record back.
    return reinterpret_cast<GlDevice*>(handle);
}

static GlViewport* gl_viewport(PlatViewport* handle)
{
    return reinterpret_cast<GlViewport*>(handle);
}

// Sets every render and stage state to zero, then sets the defaults on top. Depth is tested with
// less-or-equal and written, blending is one and zero, nothing is culled, and shading is Gouraud.
// Stage 0 modulates colour and takes alpha from the texture, and every later stage is disabled.
static void default_states(GlDevice* d)
{
    std::memset(d->rs, 0, sizeof d->rs);
    std::memset(d->tss, 0, sizeof d->tss);
    d->rs[RS_ZENABLE] = 1;
    d->rs[RS_ZWRITEENABLE] = 1;
    d->rs[RS_ZFUNC] = CMPF_LESSEQUAL;
    d->rs[RS_SHADEMODE] = SHADE_GOURAUD;
    d->rs[RS_SRCBLEND] = BLENDF_ONE;
    d->rs[RS_DESTBLEND] = 1; // zero
    d->rs[RS_ALPHAFUNC] = CMPF_ALWAYS;
    d->rs[RS_CULLMODE] = CULLMODE_NONE;
    for (u32 s = 0; s < kGlStages; ++s) {
        d->tss[s][TSS_COLOROP] = s == 0 ? TOP_MODULATE : TOP_DISABLE;
        d->tss[s][TSS_COLORARG1] = TA_TEXTURE;
        d->tss[s][TSS_COLORARG2] = TA_CURRENT;
        d->tss[s][TSS_ALPHAOP] = s == 0 ? TOP_SELECTARG1 : TOP_DISABLE;
        d->tss[s][TSS_ALPHAARG1] = TA_TEXTURE;
        d->tss[s][TSS_ALPHAARG2] = TA_CURRENT;
        d->tss[s][TSS_ADDRESSU] = d->tss[s][TSS_ADDRESSV] = ADDRESS_WRAP;
        d->tss[s][TSS_MAGFILTER] = d->tss[s][TSS_MINFILTER] = FILTER_POINT;
    }
}

// A null device is ignored. The target's memory is settled first, while the framebuffer can still
// be read back.
static void release_device(GlDevice* device)
{
    if (!device)
        return;
    // The last frame stays in memory; nothing can read it back afterwards.
    plat_surface_settle(device->target);
    // GL names are only deleted while the context can be made current; without it, the record is
    // still removed and freed.
    if (plat_gl_current()) {
        gl_state_forget();
        gl_texture_free_all(device);
        gl_target_free(device);
        gl_program_free(&device->program);
        if (device->vertex_buffer)
            gGl.DeleteBuffers(1, &device->vertex_buffer);
        if (device->index_buffer)
            gGl.DeleteBuffers(1, &device->index_buffer);
        if (device->vertex_array)
            gGl.DeleteVertexArrays(1, &device->vertex_array);
    }
    // Taken out of gGlDevices before it is deleted, so later read-backs and evictions never reach
    // the freed record.
    gGlDevices.erase(std::remove(gGlDevices.begin(), gGlDevices.end(), device), gGlDevices.end());
    delete device;
    // When no device is left, the back end's GL context is ended.
    if (gGlDevices.empty())
        plat_be_gl_end();
}

// Checks run before any GL work: the handles and GUID, the target depth, then an injected fault,
// then the context. The failure result is nonzero, and *out stays null on every failure.
static u32 create_device(PlatDriver* driver, const Guid& guid, PlatSurface* target, PlatDevice3D** out)
{
    *out = nullptr;
    if (!driver || !target || std::memcmp(&guid, &kPlatGlDeviceGuid, sizeof guid) != 0)
        return PLAT_ERR_INVALID;
    u32 bits = target->desc.format.bit_count;
    if (bits != 16 && bits != 32)
        return PLAT_ERR_UNSUPPORTED;
    // A nonzero code from plat_be_fault becomes the result, so a failure can be forced before
    // anything is made.
    if (u32 r = plat_be_fault(PlatFault::device_create))
        return r;
    if (!plat_gl_available() || !plat_gl_current())
        return PLAT_ERR_GENERIC;
    auto* d = new GlDevice{};
    d->driver = driver;
    d->target = target;
    d->width = target->desc.width;
    d->height = target->desc.height;
    // Listed before anything can fail, so release_device on a failure path finds the device,
    // removes it and ends the context if it was the only device.
    gGlDevices.push_back(d);
    default_states(d);
    // The shadow is made unknown because the context is shared, so what an earlier device sent
    // says nothing about what this device will need.
    gl_state_forget();
    if (!gl_program_make(&d->program) || !gl_target_make(d)) {
        release_device(d);
        return PLAT_ERR_GENERIC;
    }
    // The vertex array is bound first so the element buffer binding and the attribute layout below
    // are recorded in it.
    gGl.GenVertexArrays(1, &d->vertex_array);
    gGl.BindVertexArray(d->vertex_array);
    gGl.GenBuffers(1, &d->vertex_buffer);
    gGl.GenBuffers(1, &d->index_buffer);
    gGl.BindBuffer(GL_ARRAY_BUFFER, d->vertex_buffer);
    gGl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, d->index_buffer);
    d->vertex_size = kVertexStream;
    d->index_size = kIndexStream;
    gGl.BufferData(GL_ARRAY_BUFFER, d->vertex_size, nullptr, GL_STREAM_DRAW);
    gGl.BufferData(GL_ELEMENT_ARRAY_BUFFER, d->index_size, nullptr, GL_STREAM_DRAW);
    // x, y, z, rhw; diffuse as bytes B, G, R, A; specular unused; u, v; the
    // draw's states and its texture rectangle.
    gGl.VertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, kGlVertexBytes, reinterpret_cast<void*>(0));
    // Each attribute reads from the 56-byte streamed vertex. Position is at bytes 0-15, diffuse at
    // 16-19 (normalised to 0..1), and u, v at 24-31. The draw state starts at byte kTlVertexBytes.
    gGl.VertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, kGlVertexBytes, reinterpret_cast<void*>(16));
    gGl.VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kGlVertexBytes, reinterpret_cast<void*>(24));
    // Flags and depth go through the integer variant so the shader receives the packed bits
    // unchanged rather than as converted floats.
    gGl.VertexAttribIPointer(3, 2, GL_UNSIGNED_INT, kGlVertexBytes, reinterpret_cast<void*>(kTlVertexBytes));
    gGl.VertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, kGlVertexBytes,
                            reinterpret_cast<void*>(kTlVertexBytes + offsetof(GlDrawState, rect)));
    for (GLuint i = 0; i < 5; ++i)
        gGl.EnableVertexAttribArray(i);
    // Outputs the program declares flat take their values from the first vertex of each primitive.
    gGl.ProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    // One error check covers every setup call above; any error undoes the whole device.
    if (gGl.GetError() != GL_NO_ERROR) {
        plat_failure_note("OpenGL", "the device could not be set up");
        release_device(d);
        return PLAT_ERR_GENERIC;
    }
    *out = reinterpret_cast<PlatDevice3D*>(d);
    return PLAT_OK;
}

// Offers the five formats in table order; a callback returning false stops the walk, and the
// result is OK either way.
static u32 enum_texture_formats(PlatDevice3D*, PlatFormatEnumFn fn, void* ctx)
{
    const PlatPixelFormat* formats;
    u32 count = plat_gl_texture_formats(&formats);
    for (u32 i = 0; i < count; ++i)
        if (!fn(formats[i], ctx))
            break;
    return PLAT_OK;
}

static u32 create_viewport(PlatDevice3D* device, PlatViewport** out)
{
    *out = reinterpret_cast<PlatViewport*>(new GlViewport{PlatViewportDesc{}, gl_device(device)});
    return PLAT_OK;
}

static u32 viewport_op(PlatDevice3D* device, PlatViewport* viewport)
{
    // Adding, selecting and deleting a viewport keep no state; this only checks that both handles
    // are non-null.
    return device && viewport ? PLAT_OK : PLAT_ERR_INVALID;
}

static u32 set_viewport(PlatViewport* viewport, const PlatViewportDesc& desc)
{
    gl_viewport(viewport)->desc = desc;
    return PLAT_OK;
}

static void release_viewport(PlatViewport* viewport)
{
    // Frees only the record; the device is left as it is.
    delete gl_viewport(viewport);
}

// A lost target is refused before the fault check and the context. Texture pruning happens once
// per scene, here.
static u32 begin_scene(PlatDevice3D* handle)
{
    GlDevice* device = gl_device(handle);
    if (device->target->lost)
        return PLAT_ERR_SURFACE_LOST;
    if (u32 r = plat_be_fault(PlatFault::begin_scene))
        return r;
    if (!plat_gl_current())
        return PLAT_ERR_GENERIC;
    gl_texture_prune(device);
    return PLAT_OK;
}

static u32 end_scene(PlatDevice3D*)
{
    if (u32 r = plat_be_fault(PlatFault::end_scene))
        return r;
    return PLAT_OK;
}

// The colour is read as A in bits 24-31, R in 16-23, G in 8-15 and B in 0-7. For example,
// 0x80FF0000 clears to red 1.0 and alpha 128/255 ≈ 0.502. Depth is clamped to 0..1.
static u32 clear(PlatViewport* viewport, const PlatRect* rects, u32 count, u32 flags, u32 colour, float z, u32)
{
    GlDevice* d = viewport ? gl_viewport(viewport)->device : nullptr;
    if (!d || !rects || count == 0)
        return PLAT_ERR_INVALID;
    if (d->target->lost)
        return PLAT_ERR_SURFACE_LOST;
    if (!plat_gl_current())
        return PLAT_ERR_GENERIC;
    // Binding the framebuffer and loading memory into it first keeps the pixels outside the
    // rectangles as they were.
    gl_target_begin(d);
    GLbitfield bits = 0;
    if (flags & CLEAR_TARGET) {
        bits |= GL_COLOR_BUFFER_BIT;
        gGl.ClearColor(((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f, (colour & 0xFF) / 255.0f,
                       (colour >> 24) / 255.0f);
        // A clear obeys the write masks, so both are forced on for the buffers being cleared.
        gGl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    if (flags & CLEAR_ZBUFFER) {
        bits |= GL_DEPTH_BUFFER_BIT;
        gGl.ClearDepth(std::clamp(z, 0.0f, 1.0f));
        gGl.DepthMask(GL_TRUE);
    }
    gGl.Enable(GL_SCISSOR_TEST);
    // Each rectangle is clamped to the target, and right and bottom never go below left and top.
    // For example, left -5 and right 700 on a 640-wide target become 0 and 640, and an inverted
    // rectangle clears nothing.
    for (u32 i = 0; i < count; ++i) {
        PlatRect r = rects[i];
        r.left = std::clamp<i32>(r.left, 0, static_cast<i32>(d->width));
        r.right = std::clamp<i32>(r.right, r.left, static_cast<i32>(d->width));
        r.top = std::clamp<i32>(r.top, 0, static_cast<i32>(d->height));
        r.bottom = std::clamp<i32>(r.bottom, r.top, static_cast<i32>(d->height));
        // Framebuffer rows run the way memory rows do.
        gGl.Scissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
        // Without either flag, the rectangles are walked but nothing is cleared.
        if (bits)
            gGl.Clear(bits);
    }
    gGl.Disable(GL_SCISSOR_TEST);
    // The masks were set outside apply, so their shadow slots are marked unknown and the next draw
    // resends them.
    gGlShadow[SH_COLOUR_MASK] = gGlShadow[SH_DEPTH_MASK] = kGlUnknown;
    gl_target_drawn(d);
    return PLAT_OK;
}

// The value is kept raw and only interpreted at the next draw; any state number below
// kGlRenderStates is accepted.
static u32 set_render_state(PlatDevice3D* handle, u32 state, u32 value)
{
    GlDevice* d = gl_device(handle);
    if (state >= kGlRenderStates)
        return PLAT_ERR_INVALID;
    d->rs[state] = value;
    // The older whole-device filter and address states are stage 0's.
    switch (state) {
    // FILTER_LINEAR, and any value from 5 up, becomes stage filter 2, which apply treats as
    // linear; everything else becomes 1, point.
    case RS_TEXTUREMAG: d->tss[0][TSS_MAGFILTER] = value == FILTER_LINEAR || value >= 5 ? 2u : 1u; break;
    case RS_TEXTUREMIN: d->tss[0][TSS_MINFILTER] = value == FILTER_LINEAR || value >= 5 ? 2u : 1u; break;
    case RS_TEXTUREADDRESS: d->tss[0][TSS_ADDRESSU] = d->tss[0][TSS_ADDRESSV] = value; break;
    case RS_TEXTUREADDRESSU: d->tss[0][TSS_ADDRESSU] = value; break;
    case RS_TEXTUREADDRESSV: d->tss[0][TSS_ADDRESSV] = value; break;
    default: break;
    }
    return PLAT_OK;
}

// The combined address state also sets the separate U and V states, which are the ones apply
// reads.
static u32 set_stage_state(PlatDevice3D* handle, u32 stage, u32 state, u32 value)
{
    GlDevice* d = gl_device(handle);
    if (stage >= kGlStages || state >= kGlStageStates)
        return PLAT_ERR_INVALID;
    d->tss[stage][state] = value;
    if (state == TSS_ADDRESS)
        d->tss[stage][TSS_ADDRESSU] = d->tss[stage][TSS_ADDRESSV] = value;
    return PLAT_OK;
}

// Any stage below kGlStages is accepted, but only stage 0's texture is kept, since it is the one
// apply samples.
static u32 set_texture(PlatDevice3D* handle, u32 stage, PlatSurface* texture)
{
    GlDevice* d = gl_device(handle);
    if (stage >= kGlStages)
        return PLAT_ERR_INVALID;
    if (texture && !(texture->desc.caps & SC_TEXTURE))
        return PLAT_ERR_INVALID;
    // Only the device's own driver's surfaces are drawn: one a reopen
    // detached unbinds, so nothing of the old display reaches this context.
    bool own = !texture || texture->driver == d->driver;
    if (stage == 0)
        d->texture = own ? texture : nullptr;
    // A surface of another driver leaves stage 0 with no texture and reports the surface lost.
    return own ? PLAT_OK : PLAT_ERR_SURFACE_LOST;
}

// Maps blend numbers 1-11 directly onto GL factors. An unknown number becomes one for the source
// and zero for the destination, which is plain overwrite.
static GLenum blend_factor(u32 v, bool source)
{
    switch (v) {
    case 1: return GL_ZERO;
    case 2: return GL_ONE;
    case 3: return GL_SRC_COLOR;
    case 4: return GL_ONE_MINUS_SRC_COLOR;
    case 5: return GL_SRC_ALPHA;
    case 6: return GL_ONE_MINUS_SRC_ALPHA;
    case 7: return GL_DST_ALPHA;
    case 8: return GL_ONE_MINUS_DST_ALPHA;
    case 9: return GL_DST_COLOR;
    case 10: return GL_ONE_MINUS_DST_COLOR;
    case 11: return GL_SRC_ALPHA_SATURATE;
    // Both-source factors set the pair at once.
    case 12: return source ? GL_SRC_ALPHA : GL_ONE_MINUS_SRC_ALPHA;
    case 13: return source ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    default: return source ? GL_ONE : GL_ZERO;
    }
}

static GLenum compare(u32 v)
{
    // Numbers 1-8 map in order onto the consecutive GL comparison enums, so 4 gives GL_NEVER + 3,
    // which is GL_LEQUAL. Out-of-range numbers compare as always.
    return v >= 1 && v <= 8 ? GL_NEVER + (v - 1) : GL_ALWAYS;
}

static GLint address(u32 v)
{
    // 1 repeats and 2 mirrors; every other number clamps to the edge, including 0 and the numbers
    // 3 and up that the draw flags mark as clamped.
    return v == 1 ? GL_REPEAT : v == 2 ? GL_MIRRORED_REPEAT : GL_CLAMP_TO_EDGE;
}

u64 gGlShadow[SH_SLOTS];

void gl_state_forget()
{
    // Marks every slot unknown, so the next apply resends each piece of state it covers.
    std::fill(std::begin(gGlShadow), std::end(gGlShadow), kGlUnknown);
}

// Whether `value` differs from what slot `slot` was last sent as; it is
// remembered as sent.
static bool differs(GlDevice*, GlShadowSlot slot, u64 value)
{
    // The value is recorded as soon as it differs, so the caller must always send it.
    if (gGlShadow[slot] == value)
        return false;
    gGlShadow[slot] = value;
    return true;
}

static void enable(GlDevice* d, GlShadowSlot slot, GLenum cap, bool on)
{
    if (differs(d, slot, on))
        on ? gGl.Enable(cap) : gGl.Disable(cap);
}

// The states as GL state and uniforms, just before a draw: only what differs
// from the draw before is sent (a driver revalidates whatever it is sent).
static void apply(GlDevice* d)
{
    const u32* rs = d->rs;
    const u32* t0 = d->tss[0];
    const GlProgram& p = d->program;
    // The program goes first, since the uniform set further down applies to the program in use.
    if (differs(d, SH_PROGRAM, p.program))
        gGl.UseProgram(p.program);
    enable(d, SH_DEPTH_TEST, GL_DEPTH_TEST, rs[RS_ZENABLE] != 0);
    // The depth function is only compared and sent while the test is on; with the test off, GL
    // keeps whatever function it had.
    if (rs[RS_ZENABLE] && differs(d, SH_DEPTH_FUNC, compare(rs[RS_ZFUNC])))
        gGl.DepthFunc(compare(rs[RS_ZFUNC]));
    if (differs(d, SH_DEPTH_MASK, rs[RS_ZWRITEENABLE] != 0))
        gGl.DepthMask(rs[RS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    if (differs(d, SH_COLOUR_MASK, 1))
        gGl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    enable(d, SH_BLEND, GL_BLEND, rs[RS_ALPHABLENDENABLE] != 0);
    if (rs[RS_ALPHABLENDENABLE]) {
        GLenum src = blend_factor(rs[RS_SRCBLEND], true), dst = blend_factor(rs[RS_DESTBLEND], false);
        // For source numbers 12 and 13 the destination factor comes from the source number, and
        // RS_DESTBLEND is ignored. For example, 12 gives GL_SRC_ALPHA and GL_ONE_MINUS_SRC_ALPHA.
        if (rs[RS_SRCBLEND] == 12 || rs[RS_SRCBLEND] == 13)
            dst = blend_factor(rs[RS_SRCBLEND], false);
        // Both factors are packed into one slot, source in the high 32 bits, so a change to either
        // one resends the pair.
        if (differs(d, SH_BLEND_FUNC, static_cast<u64>(src) << 32 | dst))
            gGl.BlendFunc(src, dst);
    }
    // Screen rows run down, so the screen's clockwise is GL's counter-clockwise.
    bool cull = rs[RS_CULLMODE] == 2 || rs[RS_CULLMODE] == 3;
    enable(d, SH_CULL, GL_CULL_FACE, cull);
    // Mode 2 culls GL's front faces, which are counter-clockwise in GL and so the screen's
    // clockwise triangles. Mode 3 culls the back faces. Any other mode draws both sides.
    if (cull && differs(d, SH_CULL_FACE, rs[RS_CULLMODE])) {
        gGl.FrontFace(GL_CCW);
        gGl.CullFace(rs[RS_CULLMODE] == 2 ? GL_FRONT : GL_BACK);
    }
    // Half the target size goes to the program. A 640×480 target sends 320 and 240, compared as
    // the two floats' bit patterns packed together.
    float hw = d->width * 0.5f, hh = d->height * 0.5f;
    if (differs(d, SH_HALF_SIZE, static_cast<u64>(std::bit_cast<u32>(hw)) << 32 | std::bit_cast<u32>(hh)))
        gGl.Uniform2f(p.half_size, hw, hh);
    GlTexture* tex = gl_texture_get(d, d->texture);
    GLint mag = t0[TSS_MAGFILTER] >= 2 ? GL_LINEAR : GL_NEAREST, min = t0[TSS_MINFILTER] >= 2 ? GL_LINEAR : GL_NEAREST;
    if (tex) {
        // Unit 0 stays the active one between draws.
        if (differs(d, SH_TEXTURE1, tex->key)) {
            gGl.ActiveTexture(GL_TEXTURE1);
            gGl.BindTexture(GL_TEXTURE_2D, tex->key);
            gGl.ActiveTexture(GL_TEXTURE0);
        }
        if (differs(d, SH_TEXTURE0, tex->texels))
            gGl.BindTexture(GL_TEXTURE_2D, tex->texels);
        GLint s = address(t0[TSS_ADDRESSU]), t = address(t0[TSS_ADDRESSV]);
        u64 sampling = static_cast<u64>(mag == GL_LINEAR) | static_cast<u64>(min == GL_LINEAR) << 1 |
                       static_cast<u64>(s) << 8 | static_cast<u64>(t) << 32;
        // Sampling is kept on each texture because filters and wrap modes belong to the texture
        // object. The packed key has mag in bit 0, min in bit 1, S from bit 8 and T from bit 32.
        // After an upload, sampling is kGlUnknown, so the next draw always sets it.
        if (tex->sampling != sampling) {
            tex->sampling = sampling;
            gGl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
            gGl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
            gGl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, s);
            gGl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, t);
        }
    }
    // Operations outside 1-4 become 0, so each operation fits its three bits.
    auto op = [](u32 v) { return v >= 1 && v <= 4 ? v : 0u; };
    auto is_texture = [](u32 v) { return v == TA_TEXTURE ? 1u : 0u; };
    // Alpha test off gives function 0; otherwise the function is clamped into 1-8 for its four
    // bits.
    u32 alpha_func = rs[RS_ALPHATESTENABLE] ? std::clamp<u32>(rs[RS_ALPHAFUNC], 1, 8) : 0;
    // For example, a Gouraud, textured, unkeyed, wrapped, unfiltered draw with colour operation 2
    // on a texture first argument packs 2 | 2<<4 | 1<<7 = 0xA2, before any alpha bits.
    d->draw_state.flags = (rs[RS_SHADEMODE] == SHADE_FLAT ? 1u : 0u) | (tex ? 2u : 0u) |
                          (tex && tex->keyed && rs[RS_COLORKEYENABLE] ? 4u : 0u) | (t0[TSS_ADDRESSU] >= 3 ? 8u : 0u) |
                          op(t0[TSS_COLOROP]) << 4 | is_texture(t0[TSS_COLORARG1]) << 7 |
                          is_texture(t0[TSS_COLORARG2]) << 8 | op(t0[TSS_ALPHAOP]) << 9 |
                          is_texture(t0[TSS_ALPHAARG1]) << 12 | is_texture(t0[TSS_ALPHAARG2]) << 13 | alpha_func << 14 |
                          (tex && (mag == GL_LINEAR || min == GL_LINEAR) ? 1u << 18 : 0u);
    // The bias is capped at 16 to fit its five bits, and only the low byte of the reference is
    // kept. For example, bias 20 and reference 0x180 give 16 | 0x80<<8 = 0x8010.
    d->draw_state.depth = std::min<u32>(rs[RS_ZBIAS], 16) | (rs[RS_ALPHAREF] & 0xFF) << 8;
}

static GLenum primitive(u32 type)
{
    switch (type) {
    case 1: return GL_POINTS;
    case 2: return GL_LINES;
    case 3: return GL_LINE_STRIP;
    case PT_TRIANGLELIST: return GL_TRIANGLES;
    case 5: return GL_TRIANGLE_STRIP;
    case PT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    // Any other primitive number gives GL_NONE, which draw refuses.
    default: return GL_NONE;
    }
}

// Writes `bytes` after what earlier draws wrote into the buffer bound at
// `target` (a multiple of `align` in), unsynchronised: nothing queued reads
// there. A full buffer gets new storage, which the driver swaps in without
// waiting for the draws that read the old. The offset, or -1.
static GLsizeiptr stream(GLenum target, GLsizeiptr* size, GLsizeiptr* used, GLsizeiptr least, const void* data,
                         GLsizeiptr bytes, GLsizeiptr align)
{
    // The offset is rounded up to a whole multiple of align, so vertex offsets divide exactly into
    // vertex indices. For example, 100 bytes used with align 56 starts at 112.
    GLsizeiptr at = (*used + align - 1) / align * align;
    if (at + bytes > *size) {
        *size = std::max(least, bytes);
        gGl.BufferData(target, *size, nullptr, GL_STREAM_DRAW);
        at = 0;
    }
    void* out = gGl.MapBufferRange(target, at, bytes,
                                   GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
    // On a failed map or unmap, used is left unchanged and the caller fails the draw.
    if (!out)
        return -1;
    std::memcpy(out, data, static_cast<std::size_t>(bytes));
    if (!gGl.UnmapBuffer(target))
        return -1;
    *used = at + bytes;
    return at;
}

// The least and greatest u and v of the vertices (the finite ones; a draw
// with none gets an empty rectangle at 0): the piece of the page the draw
// shows, whatever other pieces lie round it.
static void texture_rect(const void* vertices, u32 count, float rect[4])
{
    // The bounds start inverted, so an axis with no finite value keeps lo above hi; the second
    // loop uses that to detect it.
    float lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
    const u8* in = static_cast<const u8*>(vertices);
    for (u32 i = 0; i < count; ++i, in += kTlVertexBytes) {
        float uv[2];
        // u and v sit at byte 24 of each caller vertex, which matches attribute 2.
        std::memcpy(uv, in + 24, sizeof uv);
        for (int k = 0; k < 2; ++k)
            if (std::isfinite(uv[k])) {
                lo[k] = std::min(lo[k], uv[k]);
                hi[k] = std::max(hi[k], uv[k]);
            }
    }
    for (int k = 0; k < 2; ++k) {
        bool any = lo[k] <= hi[k];
        rect[k] = any ? lo[k] : 0.0f;
        rect[k + 2] = any ? hi[k] : 0.0f;
    }
}

static u32 draw(GlDevice* d, u32 type, u32 fvf, const void* vertices, u32 count, const u16* indices,
                u32 index_count)
{
    // Bad arguments are refused before a lost target is reported, and an empty draw succeeds only
    // after that check.
    GLenum mode = primitive(type);
    if (fvf != FVF_TLVERTEX || mode == GL_NONE || (count && !vertices))
        return PLAT_ERR_INVALID;
    // An index past the vertices would read outside the caller's array.
    if (indices && std::any_of(indices, indices + index_count, [count](u16 i) { return i >= count; }))
        return PLAT_ERR_INVALID;
    if (d->target->lost)
        return PLAT_ERR_SURFACE_LOST;
    if (count == 0 || (indices && index_count == 0))
        return PLAT_OK;
    if (!plat_gl_current())
        return PLAT_ERR_GENERIC;
    gl_target_begin(d);
    apply(d);
    // The device's own vertex array is rebound because the shared context may hold another
    // device's. The array buffer is rebound separately, since that binding is not stored in the
    // vertex array.
    gGl.BindVertexArray(d->vertex_array);
    gGl.BindBuffer(GL_ARRAY_BUFFER, d->vertex_buffer);
    // The rectangle is worked out before the copy so every vertex carries it.
    texture_rect(vertices, count, d->draw_state.rect);
    d->vertices.resize(static_cast<std::size_t>(count) * kGlVertexBytes);
    const u8* in = static_cast<const u8*>(vertices);
    // Each vertex is the caller's 32 bytes followed by the same copy of the draw state.
    for (u8* out = d->vertices.data(); out != d->vertices.data() + d->vertices.size(); out += kGlVertexBytes) {
        std::memcpy(out, in, kTlVertexBytes);
        std::memcpy(out + kTlVertexBytes, &d->draw_state, sizeof d->draw_state);
        in += kTlVertexBytes;
    }
    GLsizeiptr at = stream(GL_ARRAY_BUFFER, &d->vertex_size, &d->vertex_used, kVertexStream, d->vertices.data(),
                           static_cast<GLsizeiptr>(d->vertices.size()), kGlVertexBytes);
    if (at < 0)
        return PLAT_ERR_GENERIC;
    // Exact because stream aligned the offset to kGlVertexBytes; for example, offset 112 is vertex
    // 2.
    GLint first = static_cast<GLint>(at / kGlVertexBytes);
    if (indices) {
        GLsizeiptr index_at = stream(GL_ELEMENT_ARRAY_BUFFER, &d->index_size, &d->index_used, kIndexStream, indices,
                                     static_cast<GLsizeiptr>(index_count) * 2, 2);
        if (index_at < 0)
            return PLAT_ERR_GENERIC;
        // The base vertex lets the caller's indices stay relative to its own array wherever the
        // vertices landed in the buffer.
        gGl.DrawElementsBaseVertex(mode, static_cast<GLsizei>(index_count), GL_UNSIGNED_SHORT,
                                   reinterpret_cast<void*>(index_at), first);
    } else {
        gGl.DrawArrays(mode, first, static_cast<GLsizei>(count));
    }
    gl_target_drawn(d);
    return PLAT_OK;
}

static u32 draw_primitive(PlatDevice3D* d, u32 type, u32 fvf, const void* vertices, u32 count, u32)
{
    return draw(gl_device(d), type, fvf, vertices, count, nullptr, 0);
}

static u32 draw_indexed_primitive(PlatDevice3D* d, u32 type, u32 fvf, const void* vertices, u32 count,
                                  const u16* indices, u32 index_count, u32)
{
    // Null indices with a nonzero count are refused. Null indices with a zero count become a dummy
    // pointer, so draw treats the call as indexed and returns OK without drawing.
    if (!indices && index_count)
        return PLAT_ERR_INVALID;
    static const u16 kNone = 0;
    return draw(gl_device(d), type, fvf, vertices, count, indices ? indices : &kNone, index_count);
}

static void release_device_entry(PlatDevice3D* device)
{
    release_device(gl_device(device));
}

// Adding, selecting and deleting a viewport all share one handle check.
static const PlatD3d kGlD3d = {
    .create_device = create_device,
    .enum_texture_formats = enum_texture_formats,
    .create_viewport = create_viewport,
    .add_viewport = viewport_op,
    .set_current_viewport = viewport_op,
    .set_viewport = set_viewport,
    .delete_viewport = viewport_op,
    .release_viewport = release_viewport,
    .release_device = release_device_entry,
    .begin_scene = begin_scene,
    .end_scene = end_scene,
    .clear = clear,
    .set_render_state = set_render_state,
    .set_texture_stage_state = set_stage_state,
    .set_texture = set_texture,
    .draw_primitive = draw_primitive,
    .draw_indexed_primitive = draw_indexed_primitive,
};

const PlatD3d* plat_gl_d3d()
{
    return &kGlD3d;
}

static bool sInSoftware;

bool plat_gl_available()
{
    // -1 means not yet asked; the first call stores 1 or 0 and later calls return it without
    // touching GL.
    static int sAvailable = -1;
    if (sAvailable < 0) {
        sAvailable = plat_gl_current();
        if (sAvailable) {
            // The renderer string is read while the context opened by plat_gl_current is still
            // there.
            const char* renderer = reinterpret_cast<const char*>(gGl.GetString(GL_RENDERER));
            sInSoftware = plat_gl_renderer_in_software(renderer, plat_be_gl_accelerated());
        }
        // With no device open, the context opened only for this probe is ended.
        if (gGlDevices.empty())
            plat_be_gl_end();
    }
    return sAvailable == 1;
}

bool plat_gl_in_software()
{
    return plat_gl_available() && sInSoftware;
}

bool plat_gl_renderer_in_software(const char* renderer, bool accelerated)
{
    // An unaccelerated context counts as software whatever its name. Otherwise the lowercased name
    // is searched for each word, so "LLVMpipe" matches too. A null name is treated as empty and
    // matches nothing.
    if (!accelerated)
        return true;
    std::string name = renderer ? renderer : "";
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* word : {"llvmpipe", "softpipe", "swrast"})
        if (name.find(word) != std::string::npos)
            return true;
    return false;
}
