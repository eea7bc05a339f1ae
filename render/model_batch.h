#pragma once
// What the three model drawers share: the batch of one texture run, the
// walk over a model's vertices and polygons in pieces that fit the scratch,
// the vertex transform, and the route of one visible triangle to the batch
// or the ordering table with its colours, corners and alpha.
#include "render/model_draw.h"
#include "render/render_config.h"
#include "render/texbank.h"

enum ModelDrawKind : u32 { MODEL_LIT, MODEL_FACING, MODEL_LEVEL };

struct ModelBatch {
    ModelDrawKind kind;
    Texture texture;  // the run's texture; flat white when its index names none
    bool textured;
    i32 page;     // bank index, -1 none
    i32 palette;  // bank index, -1 none
    const BlendRow* row;
    const BlendRow* row_alpha;  // the vertex-alpha row
    u8 colour[3];               // untextured: red, green, blue
    u8 alpha_base;
    bool lit;  // PRIM_LIT of what the run draws
    bool mono;
    bool flat;
    bool split_on_page;
    bool keyed;
    float u0, u1, v0, v1;
    i32 count;  // screen vertices collected in gVertexBuffer
};
extern ModelBatch gModelBatch;

// What one drawing passes to every triangle.
struct ModelPass {
    float opacity;
    bool translucent;  // opacity below 1
};

// A new drawing of `kind`: the batch is empty.
void model_batch_begin(ModelDrawKind kind);
// Draws what the batch holds and empties it; the run's state stays.
void model_batch_flush();
// Closes the running batch on flag 0x0008, on a page change of a
// split-on-page run, and on the first polygon (which otherwise would find
// no run), then starts a run with the polygon's texture.
void model_batch_boundary(const ModelPolygon& p, bool first);

// The vertex of scratch slot `slot` through gModelViewProj, with its outcode
// and, inside the view, its screen position.
void model_transform(u32 slot);
// gCameraModelPos from gCameraWorldPos through gModelInverse.
void model_camera_to_model();
// True when all three vertices lie beyond one plane.
bool model_rejected(const u32 slot[3]);
// Routes one visible triangle of scratch slots. `lit` is the three lit
// colours (0x..RRGGBB) or null for an unlit polygon.
void model_emit(const ModelPass& pass, const ModelPolygon& p, const u32 slot[3], const u32* lit);

// Light colour channels (1.0 = full) packed as 0xFFRRGGBB; each is held
// to 0..1.
u32 model_pack_light(const float* rgb);

// Calls `vertex` for each vertex of the model with its scratch slot (the
// vertex already copied to gPosedVertices[slot]) and its index in the model,
// then `polygon` for each polygon with the slots and indices of its corners
// (a slot of kModelScratch or more: the polygon names no vertex of the
// model). A model of more vertices than the scratch holds is walked in
// pieces, each as many polygons as keep their vertices within the scratch.
using ModelVertexFn = void (*)(u32 slot, u32 source);
using ModelPolygonFn = void (*)(u8* polygon, u32 index, const u32 slot[3], const u32 source[3]);
void model_walk(const u8* vertices, u32 vertex_count, u8* polygons, u32 polygon_count, ModelVertexFn vertex,
                ModelPolygonFn polygon);

// The model's polygon record at `bytes`.
ModelPolygon model_polygon_at(const u8* bytes);
