/*
 * Turns model triangles into draw vertices, either gathered in one shared batch drawn per texture
 * run or sent one triangle at a time to ordering-table layers. model_walk copies a model's
 * vertices into the gPosedVertices scratch, calls the vertex callback for each slot and then the
 * polygon callback with each triangle's slots, splitting large models into pieces that fit.
 * model_transform fills gTransformedVertices for a slot, which model_rejected and model_emit read
 * back. model_emit uses the texture state that model_batch_boundary sets through batch_start, so a
 * boundary call must come before a batch's first emit.
 */
#include "render/model_batch.h"

#include "core/addr_space.h"
#include "core/render_options.h"
#include "core/sat_convert.h"
#include "display/disp_enum.h"
#include "display/disp_open.h"
#include "render/camera.h"
#include "render/clip.h"
#include "render/otable.h"
#include "render/prim.h"
#include "render/world_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Shared by the calls below: the draw kind from model_batch_begin, the texture settings from
// batch_start and the vertex count already in gVertexBuffer.
ModelBatch gModelBatch;
Mat4 gModelMatrix, gModelViewProj, gModelInverse, gModelInverseRotation;
float gCameraModelPos[3];
// Scratch arrays are indexed by slot, not by model vertex: in a piece walk slot s holds model
// vertex sSource[s].
ModelVertex gPosedVertices[kModelScratch];
u32 gVertexColours[kModelScratch];
TransformedVertex gTransformedVertices[kModelScratch];

namespace {

// A polygon whose texture index names no texture of the bank draws in
// plain white rather than reading past the array.
Texture texture_of(u32 index)
{
    const TextureBank& bank = gTextureBank;
    if (bank.textures && static_cast<i32>(index) < bank.texture_count)
        return bank.textures[index];
    return Texture{TEX_FLAT_COLOUR, -1, -1, 255, 255, 255, 255};
}

float slot_float(u32 slot)
{
    // The bits are copied unchanged, because textured entries keep their texture coordinates as
    // float bits in the same u32 fields that flat-colour entries use for colour bytes.
    float f;
    std::memcpy(&f, &slot, 4);
    return f;
}

u32 selectors(const BlendRow& row)
{
    return (row.blend & 3) << PRIM_BLEND_SHIFT | (row.alpha_source & 3) << PRIM_ALPHA_SHIFT;
}

// Depth cue at clip-space w as a byte: full before the fog, none at the far
// plane.
u32 fog_k(float w)
{
    float f;
    // With fog from 100 to 200 and an inverse range of 0.01, w 150 gives f 0.5 and a byte of about
    // 127.
    if (w < gFogStartDist)
        f = 1.0f;
    else if (w >= gFogEndDist)
        f = 0.0f;
    else
        f = (gFogEndDist - w) * gFogInvRange;
    return static_cast<u32>(std::clamp(sat_i32(f * 255.0f), 0, 255));
}

u32 scale_rgb(u32 c, u32 k)
{
    // Each channel is multiplied by k/256, so k 255 turns 255 into 254 and k 128 turns it into
    // 127; the top byte is dropped.
    u32 r = ((c >> 16 & 0xFF) * k) >> 8, g = ((c >> 8 & 0xFF) * k) >> 8, b = ((c & 0xFF) * k) >> 8;
    return r << 16 | g << 8 | b;
}

// The piece walk's remap: a model vertex belongs to the current piece when
// its stamp is the current generation, and then sits in scratch slot
// sSlotOf[vertex]; sSource is the way back.
u32 sSlotOf[65536];
u32 sStamp[65536];
u32 sSource[kModelScratch];
// Bumped once per piece so that old stamps go stale without clearing the 65536-entry table; only a
// wrap to 0 forces a clear.
u32 sGeneration;

void polygon_corners(const u8* rec, u32 idx[3])
{
    u16 v[3];
    // The corners follow the 16-bit flags and are copied byte by byte, since a record may start at
    // any byte boundary.
    std::memcpy(v, rec + 2, sizeof v);
    idx[0] = v[0], idx[1] = v[1], idx[2] = v[2];
}

}  // namespace

ModelPolygon model_polygon_at(const u8* bytes)
{
    ModelPolygon p;
    std::memcpy(&p, bytes, sizeof p);
    return p;
}

void model_batch_begin(ModelDrawKind kind)
{
    gModelBatch.kind = kind;
    // Vertices left over from an earlier batch are dropped, not drawn.
    gModelBatch.count = 0;
}

void model_batch_flush()
{
    ModelBatch& b = gModelBatch;
    if (b.count <= 0)
        return;
    PrimFlags f = selectors(*b.row);
    if (b.lit)
        f |= PRIM_LIT;
    if (b.mono)
        f |= PRIM_MONO;
    if (b.flat)
        f |= PRIM_FLAT;
    if (b.keyed)
        f |= PRIM_COLOURKEY;
    const TextureBank& bank = gTextureBank;
    // A page or palette outside the bank is passed as null instead of indexing past the arrays.
    TexturePage* page = b.page >= 0 && b.page < bank.page_count ? &bank.pages[b.page] : nullptr;
    const TexturePalette* palette = b.palette >= 0 && b.palette < bank.palette_count ? &bank.palettes[b.palette] : nullptr;
    prim_draw(gVertexBuffer, b.count, nullptr, 0, page, palette, f);
    b.count = 0;
}

static void batch_start(u32 index)
{
    ModelBatch& b = gModelBatch;
    const RenderFeatures& rf = gRenderFeatures;
    const TextureBank& bank = gTextureBank;
    Texture t = texture_of(index);
    b.texture = t;
    // Selectors past the tables' rows are taken as opaque, plain material.
    u32 blend = tex_blend_mode(t.flags);
    if (blend >= kBlendModes)
        blend = 0;
    // Flat-colour entries keep red, green and blue in u0, u1 and v0, and the alpha in v1.
    if (t.flags & TEX_FLAT_COLOUR) {
        b.textured = false;
        b.page = b.palette = -1;
        b.row = &gBlendRows[blend];
        b.row_alpha = &gBlendRowsVertexAlpha[blend];
        b.colour[0] = static_cast<u8>(t.u0);
        b.colour[1] = static_cast<u8>(t.u1);
        b.colour[2] = static_cast<u8>(t.v0);
        b.alpha_base = static_cast<u8>(t.v1);
        b.mono = false;
        b.u0 = b.u1 = b.v0 = b.v1 = 0.0f;
    } else {
        // Bits 8 to 10 select the material kind; row kBlendModes * kind + blend gives its entry,
        // so kind 2 with blend 1 uses row 2 * kBlendModes + 1.
        u32 kind = (t.flags >> 8) & 7;
        if (kind >= kMaterialKinds)
            kind = 0;
        b.textured = true;
        b.page = t.page >= 0 && t.page < bank.page_count ? t.page : -1;
        b.palette = t.palette >= 0 && t.palette < bank.palette_count ? t.palette : -1;
        b.row = &gMaterialBlendRows[kBlendModes * kind + blend];
        b.row_alpha = &gMaterialBlendRowsVertexAlpha[kBlendModes * kind + blend];
        b.alpha_base = kBlendAlphaBase[blend];
        // Facing models, and every textured model while coloured lighting is off, draw with
        // PRIM_MONO.
        b.mono = b.kind == MODEL_FACING || !rf.ColouredLighting;
        b.u0 = slot_float(t.u0);
        b.u1 = slot_float(t.u1);
        b.v0 = slot_float(t.v0);
        b.v1 = slot_float(t.v1);
    }
    // Facing models are never lit and always flat; other kinds follow the lighting switch.
    b.lit = b.kind != MODEL_FACING && rf.Lighting;
    b.flat = b.kind == MODEL_FACING || !rf.Lighting;
    b.split_on_page = (t.flags & 0x20) != 0;
    b.keyed = (t.flags & TEX_KEYED) != 0;
}

void model_batch_boundary(const ModelPolygon& p, bool first)
{
    ModelBatch& b = gModelBatch;
    bool start = first || (p.flags & POLY_BATCH_START);
    // With page splitting on, a polygon whose texture lies on another page also opens a batch,
    // even without the start flag.
    if (!start && b.split_on_page)
        start = texture_of(p.texture).page != b.texture.page;
    if (!start)
        return;
    // The old batch is drawn with its own texture state before batch_start overwrites it.
    model_batch_flush();
    batch_start(p.texture);
}

void model_transform(u32 slot)
{
    const ModelVertex& v = gPosedVertices[slot];
    const auto& m = gModelViewProj.m;
    TransformedVertex& t = gTransformedVertices[slot];
    // Row-vector transform into clip space: x, y, z and w each take one column of the
    // view-projection matrix plus its translation row.
    t.x = v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0] + m[3][0];
    t.y = v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1] + m[3][1];
    t.z = v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2] + m[3][2];
    t.w = v.x * m[0][3] + v.y * m[1][3] + v.z * m[2][3] + m[3][3];
    // Every vertex gets its outcode, even when the box lay inside the view:
    // a box that does not hold its model would otherwise send vertices
    // behind the eye to the screen unclipped.
    const float clip[4] = {t.x, t.y, t.z, t.w};
    t.outcode = clip_outcode(clip);
    if (t.outcode)
        return;
    const ScreenMetrics& s = gScreenMetrics;
    t.rhw = 1.0f / t.w;
    // After division by w, x from -1 to 1 spans the width (x/w 0.5 with half width 320 gives 480),
    // y is flipped so +1 is the top, and z from -1 to 1 maps from 0.99999976 down to 0.
    t.sx = (t.x * t.rhw + 1.0f) * s.half_width;
    t.sy = (1.0f - t.y * t.rhw) * s.half_height;
    t.sz = (1.0f - t.z * t.rhw) * 0.49999988f;
}

void model_camera_to_model()
{
    const auto& inv = gModelInverse.m;
    const float* c = gCameraWorldPos;
    // The inverse model matrix is applied as a row vector with translation, giving the camera's
    // position in model space.
    for (int j = 0; j < 3; ++j)
        gCameraModelPos[j] = c[0] * inv[0][j] + c[1] * inv[1][j] + c[2] * inv[2][j] + inv[3][j];
}

bool model_rejected(const u32 slot[3])
{
    const TransformedVertex* t = gTransformedVertices;
    // A triangle is dropped only when all three corners lie outside the same clip plane; corners
    // outside different planes still go to the clipper.
    return (t[slot[0]].outcode & t[slot[1]].outcode & t[slot[2]].outcode) != 0;
}

u32 model_pack_light(const float* rgb)
{
    u32 out = 0xFF000000;
    for (int k = 0; k < 3; ++k) {
        // Values above 1 clamp to full: rgb {1.0, 2.0, -0.1} packs to 0xFFFFFF00, and alpha is
        // always 0xFF.
        float c = std::isnan(rgb[k]) ? 0.0f : std::min(rgb[k], 1.0f);
        // Below zero (a light of negative colour) or NaN is black, not a
        // negative value smeared over the other channels.
        out |= static_cast<u32>(std::clamp(sat_i32(c * 255.0f), 0, 255)) << (16 - 8 * k);
    }
    return out;
}

void model_emit(const ModelPass& pass, const ModelPolygon& p, const u32 slot[3], const u32* lit)
{
    ModelBatch& b = gModelBatch;
    const RenderFeatures& rf = gRenderFeatures;
    const TransformedVertex* tv[3] = {&gTransformedVertices[slot[0]], &gTransformedVertices[slot[1]],
                                      &gTransformedVertices[slot[2]]};
    u32 or_codes = tv[0]->outcode | tv[1]->outcode | tv[2]->outcode;
    // The farthest corner's w decides both fog and the depth bucket for the whole triangle.
    float w = std::max({tv[0]->w, tv[1]->w, tv[2]->w});
    bool fogged = b.kind != MODEL_FACING && w > gFogStartDist && rf.DepthCue;
    const BlendRow& row = *b.row;
    const BlendRow& row_alpha = *b.row_alpha;
    u32 blend = pass.translucent ? row_alpha.blend : row.blend;

    // Destination: -1 the batch, else an ordering-table layer.
    i32 layer = -1;
    u32 bucket = 0;
    // Without a z-buffer every triangle stays in the batch. With one, flagged bucket-0 level
    // polygons go to layer 1 under mode bit 0; blended or sorted colour-key triangles go to layer
    // 0 by depth; fogged opaque ones go to layer 2, farthest bucket first, under mode bit 1.
    if (gDeviceCaps[CAP_ZBUFFER]) {
        u32 mode = gOrderingTable.mode;
        bool level = b.kind == MODEL_LEVEL;
        if (level && (p.flags & POLY_BUCKET0) && (mode & 1)) {
            layer = 1;
        } else if (blend != 0 || (b.keyed && gRenderOptions.SortColourKey)) {
            layer = level && (p.flags & POLY_TRANSLUCENT) && (mode & 1) ? 1 : 0;
            bucket = otable_bucket(w);
        } else if (fogged && (mode & 2)) {
            layer = 2;
            bucket = kOtableBuckets - 1 - otable_bucket(w);
        }
    }

    // Colours without alpha.
    u32 colour[3];
    u32 flat = static_cast<u32>(b.colour[0]) << 16 | static_cast<u32>(b.colour[1]) << 8 | b.colour[2];
    // Polygons flagged unlit, or a null `lit`, take the unlit colours.
    bool use_lit = lit && !(p.flags & POLY_UNLIT);
    for (int k = 0; k < 3; ++k) {
        if (b.textured) {
            colour[k] = use_lit ? lit[k] & 0xFFFFFF : 0xFFFFFF;
        } else if (use_lit) {
            u32 l = lit[k];
            // Each channel of the flat colour is scaled by the light's: light 0x80 on red 200
            // gives 100.
            colour[k] = ((l >> 16 & 0xFF) * b.colour[0] >> 8) << 16 | ((l >> 8 & 0xFF) * b.colour[1] >> 8) << 8 |
                        ((l & 0xFF) * b.colour[2] >> 8);
        } else {
            colour[k] = flat;
        }
    }
    u32 fog[3] = {255, 255, 255};
    if (fogged && (rf.DepthCueLit || rf.DepthCueAlpha))
        for (int k = 0; k < 3; ++k)
            fog[k] = fog_k(tv[k]->w);
    if (fogged && rf.DepthCueLit)
        for (int k = 0; k < 3; ++k)
            colour[k] = scale_rgb(colour[k], fog[k]);
    i32 alpha;
    // Translucent rows start from the texture's base alpha and others from 255; a translucent pass
    // scales either by its opacity, so opacity 0.5 over 255 gives about 127.
    if (row.translucent)
        alpha = pass.translucent ? sat_i32(b.alpha_base * pass.opacity) : b.alpha_base;
    else
        alpha = pass.translucent ? sat_i32(pass.opacity * 255.0f) : 255;
    alpha = std::clamp(alpha, 0, 255);
    bool cue_alpha = fogged && rf.DepthCueAlpha;
    // Under half blending, colours are multiplied by their alpha whenever the triangle blends
    // through the pass, the row or depth-cue alpha.
    bool premultiply = rf.HalfBlend && (pass.translucent || row.translucent || cue_alpha);

    // Texture corners a, b, c.
    float ua = b.u0, ub = b.u1, va = b.v0, vb = b.v1;
    if (p.flags & POLY_MIRROR_U)
        std::swap(ua, ub);
    float uv[3][2];
    // The corner flags choose which texture corners a, b and c take; POLY_MIRROR_U has already
    // swapped left and right.
    if (!(p.flags & POLY_CORNERS2)) {
        uv[0][0] = ub, uv[0][1] = vb, uv[1][0] = ua, uv[1][1] = vb, uv[2][0] = ub, uv[2][1] = va;
    } else if (!(p.flags & POLY_CORNERS3)) {
        uv[0][0] = ub, uv[0][1] = vb, uv[1][0] = ua, uv[1][1] = vb, uv[2][0] = ua, uv[2][1] = va;
    } else {
        uv[0][0] = ua, uv[0][1] = va, uv[1][0] = ub, uv[1][1] = va, uv[2][0] = ub, uv[2][1] = vb;
    }

    bool clipped = or_codes != 0;
    TlVertex in[3];
    for (int k = 0; k < 3; ++k) {
        const TransformedVertex& t = *tv[k];
        u32 a = cue_alpha ? (static_cast<u32>(alpha) * fog[k]) >> 8 : static_cast<u32>(alpha);
        u32 c = premultiply ? scale_rgb(colour[k], a) : colour[k];
        TlVertex& v = in[k];
        // Triangles that cross a plane keep clip-space coordinates, with w in rhw, for the clipper
        // to project; the others take the screen values from model_transform.
        if (clipped)
            v.x = t.x, v.y = t.y, v.z = t.z, v.rhw = t.w;
        else
            v.x = t.sx, v.y = t.sy, v.z = t.sz, v.rhw = t.rhw;
        v.diffuse = a << 24 | c;
        v.specular = 0;
        v.u = b.textured ? uv[k][0] : 0.0f;
        v.v = b.textured ? uv[k][1] : 0.0f;
    }
    auto clip = fogged ? clip_project_polygon_depthcue : clip_project_polygon;

    if (layer < 0) {
        // A batch that could not hold the clipper's largest result is drawn
        // first: the array is never written past its end.
        i32 room = clipped ? kClipListMax : 3;
        if (b.count + room > static_cast<i32>(kVertexBufferSize))
            model_batch_flush();
        TlVertex* dst = gVertexBuffer + b.count;
        i32 n = 3;
        if (clipped)
            n = clip(dst, in, 3, or_codes);
        else
            std::memcpy(dst, in, sizeof in);
        if (n <= 0)
            return;
        b.count += n;
        // Fog gives the corners different colours, so once a fogged triangle joins, the batch is
        // no longer drawn flat.
        if (fogged)
            b.flat = false;
        return;
    }

    TlVertex list[kClipListMax];
    const TlVertex* src = in;
    i32 n = 3;
    if (clipped) {
        n = clip(list, in, 3, or_codes);
        src = list;
    }
    if (n <= 0)
        return;
    // The node is sized for the clipped vertex count and the triangle's vertices are copied into
    // it.
    OrderingTableNode* node = otable_alloc_node(n);
    if (!node)
        return;
    std::memcpy(addr_ptr<TlVertex>(node->vertices), src, static_cast<size_t>(n) * sizeof(TlVertex));
    node->page = b.page;
    node->palette = b.palette;
    PrimFlags f = selectors(pass.translucent || cue_alpha ? row_alpha : row);
    if (b.lit)
        f |= PRIM_LIT;
    if (b.mono)
        f |= PRIM_MONO;
    if (b.flat && !fogged)
        f |= PRIM_FLAT;
    if (b.keyed)
        f |= PRIM_COLOURKEY;
    // Translucent passes and colour-keyed rows draw without writing depth.
    if (pass.translucent || row.keyed)
        f |= PRIM_NO_ZWRITE;
    node->flags = f;
    otable_push(node, static_cast<u32>(layer), bucket);
}

void model_walk(const u8* vertices, u32 vertex_count, u8* polygons, u32 polygon_count, ModelVertexFn vertex,
                ModelPolygonFn polygon)
{
    constexpr u32 kRecord = sizeof(ModelPolygon);
    // A model that fits the scratch is copied whole, and each slot equals its model index.
    if (vertex_count <= kModelScratch) {
        std::memcpy(gPosedVertices, vertices, static_cast<size_t>(vertex_count) * sizeof(ModelVertex));
        for (u32 i = 0; i < vertex_count; ++i)
            vertex(i, i);
        for (u32 p = 0; p < polygon_count; ++p) {
            u8* rec = polygons + static_cast<size_t>(p) * kRecord;
            u32 idx[3], slot[3];
            polygon_corners(rec, idx);
            for (int k = 0; k < 3; ++k)
                slot[k] = idx[k] < vertex_count ? idx[k] : kModelScratch;
            polygon(rec, p, slot, idx);
        }
        return;
    }
    // Pieces: each takes polygons in order while their distinct vertices
    // fit the scratch; a vertex shared by two pieces is transformed twice.
    u32 first = 0;
    while (first < polygon_count) {
        if (++sGeneration == 0) {
            std::memset(sStamp, 0, sizeof sStamp);
            sGeneration = 1;
        }
        u32 n = 0, end = first;
        for (; end < polygon_count; ++end) {
            u32 idx[3];
            polygon_corners(polygons + static_cast<size_t>(end) * kRecord, idx);
            u32 fresh = 0;
            // Counts the vertices this polygon would add to the piece; a vertex repeated within
            // the polygon counts once.
            for (int k = 0; k < 3; ++k)
                if (idx[k] < vertex_count && sStamp[idx[k]] != sGeneration &&
                    (k < 1 || idx[k] != idx[0]) && (k < 2 || idx[k] != idx[1]))
                    ++fresh;
            // With room for 4 slots, polygons (0,1,2) then (2,3,4) need 3 and then 2 fresh
            // vertices, so the second starts the next piece.
            if (n + fresh > kModelScratch)
                break;
            for (int k = 0; k < 3; ++k) {
                u32 i = idx[k];
                if (i < vertex_count && sStamp[i] != sGeneration) {
                    sStamp[i] = sGeneration;
                    sSlotOf[i] = n;
                    sSource[n++] = i;
                }
            }
        }
        // Each piece's vertices are posed and passed to the vertex callback, with slot and source
        // index, before any of its polygons.
        for (u32 s = 0; s < n; ++s) {
            std::memcpy(&gPosedVertices[s], vertices + static_cast<size_t>(sSource[s]) * sizeof(ModelVertex),
                        sizeof(ModelVertex));
            vertex(s, sSource[s]);
        }
        for (u32 p = first; p < end; ++p) {
            u8* rec = polygons + static_cast<size_t>(p) * kRecord;
            u32 idx[3], slot[3];
            polygon_corners(rec, idx);
            for (int k = 0; k < 3; ++k)
                slot[k] = idx[k] < vertex_count ? sSlotOf[idx[k]] : kModelScratch;
            polygon(rec, p, slot, idx);
        }
        first = end;
    }
}
