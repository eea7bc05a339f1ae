/*
 * Tests for light creation by kind, list bookkeeping, colour greying, per-point light selection,
 * vertex shading and the transform of selected lights. Each test gets a fresh address space and
 * level arena, and lights come out of that arena, as the full-arena test shows. TearDown empties
 * the list before it destroys the arena. It also turns coloured lighting back on, because some
 * tests turn it off.
 */
#include "core/addr_space.h"
#include "core/mem_pools.h"
#include "render/light.h"
#include "render/render_services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct LightTest : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(addr_space_init());
        ASSERT_NE(mem_level_create(), nullptr);
        gRenderFeatures.ColouredLighting = 1;
        light_list_init(&list);
    }
    void TearDown() override
    {
        while (list.head)
            light_list_remove(&list, list.head->light);
        gRenderFeatures.ColouredLighting = 1;
        mem_level_destroy();
    }
    LightList list{};
};

TEST_F(LightTest, CreateFillsByKind)
{
    // The arguments are kind, r, g, b, x, y, z, inner, outer and flags. The direction (3, 0, 4)
    // has length 5, so it normalises to (0.6, 0, 0.8).
    Light* d = light_create(LIGHT_DIRECTIONAL, 1, 1, 1, 3, 0, 4, 0, 0, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_NEAR(d->direction[0], 0.6f, 1e-5);
    EXPECT_NEAR(d->direction[2], 0.8f, 1e-5);
    EXPECT_EQ(d->view_direction[2], d->direction[2]);
    EXPECT_EQ(d->always_pick, 0);

    // Inner 2 and outer 6 give squares of 4 and 36 and a reciprocal of 1 / (6 - 2) = 0.25.
    Light* p = light_create(LIGHT_POINT, 0.5f, 0.25f, 1, 1, 2, 3, 2, 6, LIGHT_FLAG_FLICKER);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->position[1], 2.0f);
    EXPECT_EQ(p->inner_sq, 4.0f);
    EXPECT_EQ(p->outer_sq, 36.0f);
    EXPECT_EQ(p->inv_range, 0.25f);
    EXPECT_EQ(p->flags, LIGHT_FLAG_FLICKER);
    EXPECT_EQ(p->colour.effective[1], 0.25f);

    Light* same = light_create(LIGHT_POINT, 1, 1, 1, 0, 0, 0, 5, 5, 0);
    EXPECT_EQ(same->inv_range, 0.0f) << "equal radii leave the reciprocal at 0";
}

TEST_F(LightTest, FastInverseSquareRoot)
{
    for (float v : {0.25f, 1.0f, 2.0f, 1e6f})
        EXPECT_NEAR(light_fast_rsqrt(v) * std::sqrt(v), 1.0f, 1e-5) << v;
}

TEST_F(LightTest, CreateFailsWhenTheArenaIsFull)
{
    // Only 10 bytes are left, which is too few for a light.
    mem_level_alloc(static_cast<u32>(gLevelArena.bytes_left) - 10);
    EXPECT_EQ(light_create(LIGHT_POINT, 1, 1, 1, 0, 0, 0, 1, 2, 0), nullptr);
}

TEST_F(LightTest, AddAndRemoveKeepTheCountWithTheChain)
{
    Light* a = light_create(LIGHT_POINT, 1, 1, 1, 0, 0, 0, 1, 2, 0);
    Light* b = light_create(LIGHT_POINT, 1, 1, 1, 0, 0, 0, 1, 2, 0);
    Light* stranger = light_create(LIGHT_POINT, 1, 1, 1, 0, 0, 0, 1, 2, 0);
    // A null light is ignored and the count stays at 0.
    light_list_add(&list, nullptr);
    EXPECT_EQ(list.count, 0u);
    light_list_add(&list, a);
    light_list_add(&list, b);
    EXPECT_EQ(list.count, 2u);
    EXPECT_EQ(list.head->light, b) << "the newest light heads the chain";

    light_list_remove(&list, stranger);
    EXPECT_EQ(list.count, 2u) << "a light that is not on the list lowers nothing";
    EXPECT_EQ(list.head->next->light, a);

    light_list_remove(&list, a);
    EXPECT_EQ(list.count, 1u);
    EXPECT_EQ(list.head->next, nullptr);
    light_list_remove(&list, b);
    EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(list.head, nullptr);
    // Removing a light that is already gone again leaves the count at 0.
    light_list_remove(&list, b);
    EXPECT_EQ(list.count, 0u);
}

TEST_F(LightTest, ColourWithoutColouredLightingIsGrey)
{
    Light* red = light_create(LIGHT_POINT, 1, 0, 0, 0, 0, 0, 1, 2, 0);
    EXPECT_EQ(red->colour.effective[1], 0.0f);
    light_list_add(&list, red);
    // The bytes scale by 1/255, so 255 gives 1.0. The alpha 0x1FF keeps only its low byte, 0xFF.
    light_list_set_ambient(&list, 255, 0, 0, 0x1FF);
    EXPECT_FLOAT_EQ(list.ambient.set[0], 1.0f);
    EXPECT_FLOAT_EQ(list.ambient.set[3], 1.0f) << "only the low byte counts";

    gRenderFeatures.ColouredLighting = 0;
    // With coloured lighting off, a refresh turns each effective colour into grey. Pure red (1, 0,
    // 0) gives 0.2125 in every channel, for the light and for the red ambient alike.
    light_list_refresh_colours(&list);
    for (int c = 0; c < 3; ++c) {
        EXPECT_FLOAT_EQ(red->colour.effective[c], 0.2125f);
        EXPECT_FLOAT_EQ(list.ambient.effective[c], 0.2125f);
    }
    EXPECT_EQ(red->colour.set[0], 1.0f) << "the set colour is kept";
    EXPECT_FLOAT_EQ(list.ambient.effective[3], 1.0f) << "alpha is kept";
}

TEST_F(LightTest, StartUpListsPlayerAmbientIsOpaqueBlack)
{
    light_lists_create();
    ASSERT_NE(gPlayerLightList, nullptr);
    EXPECT_EQ(gPlayerLightList->count, 0u);
    EXPECT_EQ(gPlayerLightList->ambient.set[0], 0.0f);
    EXPECT_FLOAT_EQ(gPlayerLightList->ambient.set[3], 1.0f);
}

// The lights picked for a point, in order.
std::vector<Light*> picked(const LightNode* out)
{
    std::vector<Light*> v;
    for (const LightNode* n = out; n && n->light; n = n->next)
        v.push_back(n->light);
    return v;
}

TEST_F(LightTest, SelectionTakesDirectionalFirstThenStrictlyNearer)
{
    const float at[3] = {0, 0, 0};
    Light* sun = light_create(LIGHT_DIRECTIONAL, 1, 1, 1, 0, 1, 0, 0, 0, 0);
    Light* near = light_create(LIGHT_POINT, 1, 1, 1, 1, 0, 0, 1, 2, 0);
    Light* tie = light_create(LIGHT_POINT, 1, 1, 1, 0, 1, 0, 1, 2, 0);       // same distance as `near`
    Light* on_point = light_create(LIGHT_POINT, 1, 1, 1, 0, 0, 0, 1, 2, 0);  // distance 0
    Light* mid = light_create(LIGHT_POINT, 1, 1, 1, 0, 0, 3, 1, 2, 0);
    Light* far = light_create(LIGHT_POINT, 1, 1, 1, 3163, 0, 0, 1, 2, 0);    // 3163^2 > 1e7
    // The chain is in reverse order of adding: tie comes after near.
    for (Light* l : {far, mid, on_point, tie, near, sun})
        light_list_add(&list, l);
    LightNode out[6];
    ASSERT_TRUE(light_list_select(&list, at, out, 6));
    EXPECT_EQ(picked(out), (std::vector<Light*>{sun, near, mid}));

    // An always-pick light comes before the nearer ones, so with a limit of 2, near loses its
    // place.
    mid->always_pick = 1;
    ASSERT_TRUE(light_list_select(&list, at, out, 2));
    EXPECT_EQ(picked(out), (std::vector<Light*>{sun, mid})) << "always-pick in chain order, then the limit";

    LightList none{};
    // On an empty list the call returns false and still ends the output with a node whose light
    // and next are both null.
    EXPECT_FALSE(light_list_select(&none, at, out, 6));
    EXPECT_EQ(out[0].light, nullptr);
    EXPECT_EQ(out[0].next, nullptr);
}

TEST_F(LightTest, PointShadingFallsOffToTheOuterRadiusAndFlickers)
{
    // Inner 1 and outer 3 give 0.5 per unit of falloff. The light's green is half its red, hence
    // the check on acc[1].
    Light* l = light_create(LIGHT_POINT, 1, 0.5f, 0.25f, 0, 0, 0, 1, 3, LIGHT_FLAG_FLICKER);
    struct Case {
        float y;  // the vertex below the light, normal facing it
        i32 flicker;
        float want;  // red share
    } cases[] = {
        {0.5f, 0, 1.0f},        // inside the inner radius: n x 1/d = 1
        {2.0f, 0, 0.5f * 2 * 0.5f},  // (3/2 - 1) / 2 = 0.25 per unit, n = 2
        {3.0f, 0, 0.0f},        // exactly at the outer radius: lit with 0
        {3.01f, 0, 0.0f},       // beyond: nothing
        {0.5f, 1, 1.5f},
        {0.5f, 3, 0.5f},
        {0.5f, 2, 1.0f},
    };
    for (const Case& c : cases) {
        // Flicker index 1 scales the result by 1.5, index 3 by 0.5, and index 2 leaves it as it
        // is.
        gFlickerIndex = c.flicker;
        // Six floats per vertex: the position (0, -y, 0), then a normal (0, 1, 0) that points up
        // at the light at the origin.
        float vertex[6] = {0, -c.y, 0, 0, 1, 0};
        float acc[3] = {0, 0, 0};
        light_shade_vertex(l, vertex, acc);
        EXPECT_NEAR(acc[0], c.want, 1e-4) << c.y << " " << c.flicker;
        EXPECT_NEAR(acc[1], c.want * 0.5f, 1e-4);
    }
    gFlickerIndex = 0;
    float away[6] = {0, -1, 0, 0, -1, 0};
    float acc[3] = {0, 0, 0};
    light_shade_vertex(l, away, acc);
    EXPECT_EQ(acc[0], 0.0f) << "a face turned away";
}

TEST_F(LightTest, DirectionalShadingGreyAndTransform)
{
    gRenderFeatures.ColouredLighting = 0;
    Light* l = light_create(LIGHT_DIRECTIONAL, 1, 0, 0, 0, 1, 0, 0, 0, 0);
    float up[6] = {0, 0, 0, 0, 1, 0};
    float acc[3] = {0, 0, 0};
    // With coloured lighting off, a red-only light adds 0.2125 to each channel. acc keeps adding,
    // so a back-facing normal afterwards must leave it unchanged.
    light_shade_vertex(l, up, acc);
    EXPECT_NEAR(acc[0], 0.2125f, 1e-6);
    EXPECT_NEAR(acc[2], 0.2125f, 1e-6);
    float down[6] = {0, 0, 0, 0, -1, 0};
    light_shade_vertex(l, down, acc);
    EXPECT_NEAR(acc[0], 0.2125f, 1e-6) << "no light from behind";

    // A quarter turn about z moves the direction; translation only moves
    // point lights.
    const float m[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    Light* p = light_create(LIGHT_POINT, 1, 1, 1, 1, 0, 0, 1, 2, 0);
    light_list_add(&list, p);
    light_list_add(&list, l);
    LightNode out[2];
    const float at[3] = {0, 0, 0};
    ASSERT_TRUE(light_list_select(&list, at, out, 2));
    light_transform_selected(out, m, m);
    EXPECT_NEAR(l->view_direction[0], -1.0f, 1e-5);
    EXPECT_NEAR(l->view_direction[1], 0.0f, 1e-5);
    EXPECT_NEAR(p->view_position[0], 5.0f, 1e-6);
    EXPECT_NEAR(p->view_position[1], 7.0f, 1e-6);
    EXPECT_NEAR(p->view_position[2], 7.0f, 1e-6);
}

}  // namespace
