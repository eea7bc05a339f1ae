/*
 * Creates lights with mem_level_alloc_aligned and keeps the map and player light lists, which are
 * singly linked chains of heap nodes pointing at those lights, each with its own ambient colour.
 * Every colour is stored as given in `set` and copied to `effective` by light_update_colour, which
 * greys it when coloured lighting is off, so light_list_refresh_colours has to run again after
 * that switch changes. Node removal returns the new head and reports whether a node went, so the
 * list wrappers keep `count` in step with the chain.
 */
#include "render/light.h"

#include "core/mem_pools.h"
#include "render/render_services.h"

#include <bit>
#include <cstring>
#include <new>

LightList* gMapLightList;
LightList* gPlayerLightList;
Light* gPlayerLight;

float light_fast_rsqrt(float v)
{
    // The bit-level estimate is refined by two Newton steps y(1.5 - 0.5vy²); for v = 4 the result
    // lies very close to 0.5.
    float y = std::bit_cast<float>(0x5F3759DFu - (std::bit_cast<u32>(v) >> 1));
    y = y * (1.5f - 0.5f * v * y * y);
    y = y * (1.5f - 0.5f * v * y * y);
    return y;
}

void light_update_colour(LightColour* c)
{
    std::memcpy(c->effective, c->set, sizeof c->effective);
    if (!gRenderFeatures.ColouredLighting) {
        // The three weights sum to 1.0, so white (1, 1, 1) stays at 1 and pure green becomes
        // 0.7154 on every channel; alpha is copied unchanged.
        float grey = 0.2125f * c->set[0] + 0.7154f * c->set[1] + 0.0721f * c->set[2];
        c->effective[0] = c->effective[1] = c->effective[2] = grey;
    }
}

void light_set_range(Light* l, float inner, float outer)
{
    l->inner = inner;
    l->outer = outer;
    l->inner_sq = inner * inner;
    l->outer_sq = outer * outer;
    // Equal radii leave inv_range as it was, which is zero after light_create's memset, instead of
    // dividing by zero.
    if (outer != inner)
        l->inv_range = 1.0f / (outer - inner);
}

Light* light_create(u32 kind, float r, float g, float b, float x, float y, float z, float inner, float outer,
                    u32 flags)
{
    Light* l = static_cast<Light*>(mem_level_alloc_aligned(sizeof(Light), 4));
    if (!l)
        return nullptr;
    // Zeroing leaves always_pick, flags and inv_range at 0, and leaves a directional light's
    // position or a point light's direction at the origin.
    std::memset(l, 0, sizeof *l);
    l->kind = kind;
    l->colour.set[0] = r;
    l->colour.set[1] = g;
    l->colour.set[2] = b;
    light_update_colour(&l->colour);
    if (kind == LIGHT_DIRECTIONAL) {
        // The direction is scaled to unit length, so (0, 3, 4) becomes (0, 0.6, 0.8); the view
        // copies hold the world values until light_transform replaces them.
        float s = light_fast_rsqrt(x * x + y * y + z * z);
        l->direction[0] = l->view_direction[0] = x * s;
        l->direction[1] = l->view_direction[1] = y * s;
        l->direction[2] = l->view_direction[2] = z * s;
    } else if (kind == LIGHT_POINT) {
        l->position[0] = l->view_position[0] = x;
        l->position[1] = l->view_position[1] = y;
        l->position[2] = l->view_position[2] = z;
        light_set_range(l, inner, outer);
        l->flags = flags;
    }
    return l;
}

void light_lists_create()
{
    // Lists that already exist are kept and only emptied; a failed allocation leaves the pointer
    // null, which the init and ambient calls ignore.
    if (!gMapLightList)
        gMapLightList = new (std::nothrow) LightList{};
    if (!gPlayerLightList)
        gPlayerLightList = new (std::nothrow) LightList{};
    light_list_init(gMapLightList);
    light_list_init(gPlayerLightList);
    light_list_set_ambient(gPlayerLightList, 0, 0, 0, 255);
}

void light_list_init(LightList* list)
{
    if (!list)
        return;
    list->head = nullptr;
    list->count = 0;
}

void light_list_set_ambient(LightList* list, u32 r, u32 g, u32 b, u32 a)
{
    if (!list)
        return;
    // Each channel's low byte maps 0..255 onto 0..1, so 255 gives 1.0 and 51 gives 0.2.
    const float k = 0.003921569f;
    list->ambient.set[0] = (r & 0xFF) * k;
    list->ambient.set[1] = (g & 0xFF) * k;
    list->ambient.set[2] = (b & 0xFF) * k;
    list->ambient.set[3] = (a & 0xFF) * k;
    light_update_colour(&list->ambient);
}

LightNode* light_node_new(Light* light)
{
    return new (std::nothrow) LightNode{light, nullptr};
}

LightNode* light_node_push(LightNode* head, Light* light)
{
    LightNode* n = light_node_new(light);
    if (!n)
        return head;
    n->next = head;
    return n;
}

LightNode* light_node_remove(LightNode* head, Light* light, bool* removed)
{
    if (removed)
        *removed = false;
    // Walking the address of each link lets the head and inner nodes be unlinked by the same
    // store; removing the head changes the local `head` that is returned.
    LightNode** link = &head;
    for (LightNode* n = head; n; link = &n->next, n = n->next) {
        if (n->light == light) {
            *link = n->next;
            delete n;
            if (removed)
                *removed = true;
            break;
        }
    }
    return head;
}

void light_list_add(LightList* list, Light* light)
{
    if (!list || !light)
        return;
    LightNode* head = light_node_push(list->head, light);
    if (head == list->head)
        return;  // no memory for the node
    // An empty chain restarts the count at 1 whatever it held before; otherwise adding to a list
    // of 2 makes it 3.
    list->count = list->head ? list->count + 1 : 1;
    list->head = head;
}

void light_list_remove(LightList* list, Light* light)
{
    if (!list || !list->head)
        return;
    bool removed;
    list->head = light_node_remove(list->head, light, &removed);
    // Only a removed node lowers the count: a count ahead of the chain would
    // hide real lights from the model drawer.
    if (removed && list->count)
        --list->count;
}

void light_list_refresh_colours(LightList* list)
{
    if (!list)
        return;
    // Re-derives every effective colour from its set colour, for use after the coloured-lighting
    // switch changes.
    light_update_colour(&list->ambient);
    for (LightNode* n = list->head; n; n = n->next)
        light_update_colour(&n->light->colour);
}
