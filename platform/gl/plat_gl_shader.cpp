// The one program every draw uses: the transformed-and-lit vertex placed by
// the device's pixel-centre rule, and stage 0's colour and alpha operations,
// the colour key and the alpha test in the fragment stage.
#include "platform/gl/plat_gl_device.h"
#include "platform/plat_failure.h"

// Pixel centres lie half a pixel into the pixel, as in the rasterizer (GL's
// own rule), and rows run down from the framebuffer's first, so memory and
// framebuffer rows match. A centre lying exactly on an edge belongs to the
// primitive on its top and left edges and not on its bottom and right ones,
// as in the rasterizer: everything moves up and left by 1/128 pixel (GL's
// own tie rule runs the other way in y, and snapping to 1/256 keeps the
// nudge). w = 1/rhw keeps the interpolation perspective-correct; the bias
// pulls depth towards the viewer by whole 1/65536 steps.
static const char kVertexSource[] = R"(#version 330 core
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec4 aDiffuse;
layout(location = 2) in vec2 aUv;
layout(location = 3) in uvec2 aState;
layout(location = 4) in vec4 aRect;
uniform vec2 uHalfSize;
out vec4 vColour;
flat out vec4 vFlat;
out vec2 vUv;
flat out uvec2 vState;
flat out vec4 vRect;
void main()
{
    float w = aPosition.w > 0.0 ? 1.0 / aPosition.w : 1.0;
    vec2 ndc = (aPosition.xy - 1.0 / 128.0) / uHalfSize - 1.0;
    float bias = float(aState.y & 31u) / 65536.0;
    float z = max(aPosition.z - bias, 0.0) * 2.0 - 1.0;
    gl_Position = vec4(ndc * w, z * w, w);
    vColour = aDiffuse.zyxw;
    vFlat = aDiffuse.zyxw;
    vUv = aUv;
    vState = aState;
    vRect = aRect;
}
)";

// The draw's states come with each vertex (GlDrawState), so that a change
// of them is no change of the program's uniforms, which a driver takes as
// new state to validate at every draw.
// Operations: 1 disable, 2 first argument, 3 second, 4 their product, 0
// (any other) the diffuse colour. Arguments: the texture where its bit is
// set, else the diffuse colour (stage 0's current colour is the diffuse one).
//
// A filtered draw samples where a pixel's centre would lie with centres on
// whole coordinates, half a pixel on from ours (the coverage stays the
// rasterizer's): a texture shown texel for pixel from an edge at half a
// pixel, as the overlay places its sprites, then reads each texel at its
// centre, as the rasterizer's point sample reads it, instead of an even
// blend of two. The sample stays where the blend reads no texel outside the
// draw's rectangle, which ends at a piece's edge whatever lies beyond it on
// the page (another piece, or with wrapping the page's far side); and keyed
// texels, which show nothing, weigh nothing in it. The colour key stays on
// the texel of the point sample.
static const char kFragmentSource[] = R"(#version 330 core
in vec4 vColour;
flat in vec4 vFlat;
in vec2 vUv;
flat in uvec2 vState;
flat in vec4 vRect;
uniform sampler2D uTexels;
uniform sampler2D uKey;
out vec4 oColour;

int field(uint at, uint bits) { return int((vState.x >> at) & ((1u << bits) - 1u)); }

ivec2 address(ivec2 t, ivec2 size)
{
    return field(3u, 1u) != 0 ? clamp(t, ivec2(0), size - 1) : ((t % size) + size) % size;
}

bool keyed(ivec2 t) { return texelFetch(uKey, t, 0).r > 0.5; }

// `at` in texels, texel k's centre at k + 0.5.
vec4 filtered(vec2 at, ivec2 size, bool key)
{
    vec2 lo = vRect.xy * vec2(size) + 0.5, hi = vRect.zw * vec2(size) - 0.5;
    vec2 mid = (lo + hi) * 0.5;
    at = clamp(at, min(lo, mid), max(hi, mid));
    if (!key)
        return texture(uTexels, at / vec2(size));
    vec2 corner = at - 0.5;
    ivec2 base = ivec2(floor(corner));
    vec2 f = corner - floor(corner);
    vec4 sum = vec4(0.0);
    float weight = 0.0;
    for (int i = 0; i < 4; ++i) {
        ivec2 o = ivec2(i & 1, i >> 1);
        ivec2 t = address(base + o, size);
        float w = (o.x == 1 ? f.x : 1.0 - f.x) * (o.y == 1 ? f.y : 1.0 - f.y);
        if (w > 0.0 && !keyed(t)) {
            sum += w * texelFetch(uTexels, t, 0);
            weight += w;
        }
    }
    return weight > 0.0 ? sum / weight : texelFetch(uTexels, address(base, size), 0);
}

vec4 arg(int texture_bit, vec4 diffuse, vec4 texel) { return texture_bit != 0 ? texel : diffuse; }

vec4 op(int which, vec4 a, vec4 b, vec4 diffuse)
{
    if (which == 2) return a;
    if (which == 3) return b;
    if (which == 4) return a * b;
    return diffuse;
}

bool passes(int func, float a, float ref)
{
    if (func == 1) return false;
    if (func == 2) return a < ref;
    if (func == 3) return a == ref;
    if (func == 4) return a <= ref;
    if (func == 5) return a > ref;
    if (func == 6) return a != ref;
    if (func == 7) return a >= ref;
    return true;
}

void main()
{
    // Taken before anything may discard, while every neighbour still runs.
    vec2 half_pixel = 0.5 * (dFdx(vUv) + dFdy(vUv));
    vec4 diffuse = field(0u, 1u) != 0 ? vFlat : vColour;
    vec4 texel = vec4(1.0);
    if (field(1u, 1u) != 0) {
        ivec2 size = textureSize(uTexels, 0);
        vec2 at = vUv * vec2(size);
        bool key = field(2u, 1u) != 0;
        if (key && keyed(address(ivec2(floor(at)), size)))
            discard;
        texel = field(18u, 1u) != 0 ? filtered((vUv + half_pixel) * vec2(size), size, key) : texture(uTexels, vUv);
    }
    vec4 result = diffuse;
    int colour_op = field(4u, 3u);
    if (colour_op != 1) {
        result.rgb = op(colour_op, arg(field(7u, 1u), diffuse, texel), arg(field(8u, 1u), diffuse, texel), diffuse).rgb;
        result.a = op(field(9u, 3u), arg(field(12u, 1u), diffuse, texel), arg(field(13u, 1u), diffuse, texel),
                      diffuse).a;
    }
    int alpha_func = field(14u, 4u);
    float alpha_ref = float((vState.y >> 8) & 255u);
    if (alpha_func != 0 && !passes(alpha_func, floor(result.a * 255.0 + 0.5), alpha_ref))
        discard;
    oColour = result;
}
)";

static GLuint compile(GLenum kind, const char* source)
{
    GLuint shader = gGl.CreateShader(kind);
    gGl.ShaderSource(shader, 1, &source, nullptr);
    gGl.CompileShader(shader);
    GLint ok = 0;
    gGl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = "";
        gGl.GetShaderInfoLog(shader, sizeof log, nullptr, log);
        plat_failure_note("OpenGL shader", log);
        gGl.DeleteShader(shader);
        return 0;
    }
    return shader;
}

bool gl_program_make(GlProgram* out)
{
    *out = GlProgram{};
    GLuint vs = compile(GL_VERTEX_SHADER, kVertexSource);
    GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, kFragmentSource) : 0;
    if (!fs) {
        if (vs)
            gGl.DeleteShader(vs);
        return false;
    }
    GLuint p = gGl.CreateProgram();
    gGl.AttachShader(p, vs);
    gGl.AttachShader(p, fs);
    gGl.LinkProgram(p);
    gGl.DeleteShader(vs);
    gGl.DeleteShader(fs);
    GLint ok = 0;
    gGl.GetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[512] = "";
        gGl.GetProgramInfoLog(p, sizeof log, nullptr, log);
        plat_failure_note("OpenGL program", log);
        gGl.DeleteProgram(p);
        return false;
    }
    out->program = p;
    out->half_size = gGl.GetUniformLocation(p, "uHalfSize");
    out->texels = gGl.GetUniformLocation(p, "uTexels");
    out->key = gGl.GetUniformLocation(p, "uKey");
    gGl.UseProgram(p);
    gGl.Uniform1i(out->texels, 0);
    gGl.Uniform1i(out->key, 1);
    return true;
}

void gl_program_free(GlProgram* program)
{
    if (program->program)
        gGl.DeleteProgram(program->program);
    program->program = 0;
}
