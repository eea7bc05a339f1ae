/*
 * Tests for screen transitions: fades, the iris wipe, and the tint and dim overlays. The fixture
 * replaces the audio service's snd_start_fade with a recorder into sFades, resets
 * gScreenTransition, turns fades on and opens the screen. Each test starts a transition by kind
 * and steps it with screen_update_transition. It then checks the fade colour and counter, the
 * recorded volume fades, or the overlay nodes queued in front. TearDown resets the transition, so
 * a step still running does not carry into the next test.
 */
#include "audio/audio_services.h"
#include "render/screen_transition.h"
#include "tests/fixtures/service_scope.h"
#include "tests/render/overlay_fixture.h"

#include <optional>
#include <utility>

namespace {
// Each (target, step) pair that a transition asks the audio service to fade to, in call order; it
// is cleared before each test and before each kind.
std::vector<std::pair<i32, i16>> sFades;
}

class TransitionTest : public OverlayTest {
protected:
    ServiceScope<AudioServices> audio_{gAudio};

    void SetUp() override
    {
        OverlayTest::SetUp();
        sFades.clear();
        audio_->snd_start_fade = [](i32 target, i16 step) { sFades.emplace_back(target, step); };
        gScreenTransition = ScreenTransition{};
        gRenderFeatures.Fades = 1;
        open_screen();
    }
    void TearDown() override
    {
        gScreenTransition = ScreenTransition{};
        OverlayTest::TearDown();
    }
    // Alphas of the fade colour after each update, until done.
    static std::vector<u32> run_alphas(i32 kind, u32* updates)
    {
        // Updates until the transition is done, or until 100 updates to stop a transition that
        // never ends. The alpha is the fade colour's top byte, recorded only after updates that
        // leave the transition unfinished.
        screen_start_transition(kind);
        std::vector<u32> alphas;
        *updates = 0;
        while (!screen_is_transition_done() && *updates < 100) {
            screen_update_transition();
            ++*updates;
            if (!screen_is_transition_done())
                alphas.push_back(gScreenTransition.fade_colour >> 24);
        }
        return alphas;
    }
    // Reads the screen pixel under a point given in virtual coordinates, converted to pixels by
    // px_x and px_y.
    static u16 probe(float vx, float vy) { return pixel(static_cast<u32>(px_x(vx)), static_cast<u32>(px_y(vy))); }
};

TEST_F(TransitionTest, FadeOutAlphaRunsUpBy16AndEndsBlack)
{
    u32 updates = 0;
    auto alphas = run_alphas(1, &updates);
    std::vector<u32> want;
    // Alphas run 1, 17, ..., 241 in steps of 16, then two updates clamped at 255 (c = 257 and 273)
    // before done.
    for (u32 a = 1; a <= 241; a += 16)
        want.push_back(a);
    want.insert(want.end(), {255, 255});
    EXPECT_EQ(alphas, want);
    // c: 1, 17, ..., 273, 289: done at the first update with c > 288.
    EXPECT_EQ(updates, 19u);
    EXPECT_EQ(gScreenTransition.fade_colour, 0xFF000000u);
    EXPECT_TRUE(screen_transition_running());  // the step stays: black until the next
}

TEST_F(TransitionTest, FadeInStartsOpaqueForFourUpdatesAndStopsItself)
{
    u32 updates = 0;
    auto alphas = run_alphas(2, &updates);
    ASSERT_GE(alphas.size(), 5u);
    // Opaque for four updates, then falling 16 per update. The transition is done once the
    // counter, starting from 303, reaches -32 or below.
    EXPECT_EQ(std::vector<u32>(alphas.begin(), alphas.begin() + 5), (std::vector<u32>{255, 255, 255, 255, 239}));
    // 303 - 16n <= -32 first at n = 21.
    EXPECT_EQ(updates, 21u);
    EXPECT_EQ(gScreenTransition.counter, 303 - 21 * 16);
    // The fade-in ends its own running step, unlike the fade-out, which stays running and black.
    EXPECT_FALSE(screen_transition_running());
}

TEST_F(TransitionTest, KindFiveClearsDoneAndTheRunningStepGoesOn)
{
    screen_start_transition(1);
    screen_update_transition();
    screen_update_transition();
    // Kind 5 only clears the done flag. After two fade-out updates (c = 17), the next update goes
    // on to 33.
    screen_start_transition(5);
    EXPECT_EQ(screen_get_transition_done(), 0);
    screen_update_transition();
    EXPECT_EQ(gScreenTransition.fade_colour >> 24, 33u);
}

TEST_F(TransitionTest, WithFadesOffAFadeOutIsDoneAtOnceAndDrawsNothing)
{
    // With fades off, each of these kinds finishes on its first update and queues no overlay.
    gRenderFeatures.Fades = 0;
    for (i32 kind : {1, 2, 9, 10}) {
        screen_start_transition(kind);
        screen_update_transition();
        EXPECT_TRUE(screen_is_transition_done()) << kind;
        screen_draw_overlays();
        EXPECT_TRUE(front_nodes().empty()) << kind;
    }
}

TEST_F(TransitionTest, VolumeFadesOfEachKindAllFadeOutsGoDown)
{
    using Fade = std::optional<std::pair<i32, i16>>;
    // Expected volume fade for kinds 0 to 13: none, or exactly one call. Fade-outs target 0 with a
    // negative step, and fade-ins target 4096.
    const Fade want[14] = {
        {}, {{0, -256}}, {{4096, 256}}, {{0, -512}}, {{4096, 512}}, {}, {}, {{0, -128}},
        {{0, -128}},  // the lens fade-out fades down like the rest
        {}, {{4096, 512}}, {}, {}, {},
    };
    for (i32 kind = 0; kind < 14; ++kind) {
        sFades.clear();
        screen_start_transition(kind);
        if (want[kind]) {
            ASSERT_EQ(sFades.size(), 1u) << kind;
            EXPECT_EQ(sFades[0], *want[kind]) << kind;
        } else {
            EXPECT_TRUE(sFades.empty()) << kind;
        }
    }
}

TEST_F(TransitionTest, TintQuadTakesTheIntegerPartsAndIsWeightedUnderHalfBlend)
{
    gRenderFeatures.HalfBlend = 0;
    screen_tint_on();
    // Tint channels are shifted 12 bits up, and the quad uses their integer parts, so 255 << 12 |
    // 0xFFF below still counts as 255.
    screen_set_tint(255 << 12, 255 << 12, 255 << 12, 255 << 12);
    screen_draw_overlays();
    auto nodes = front_nodes();
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].v[0].diffuse, 0xFFFFFFFFu);
    EXPECT_EQ(nodes[0].flags, 0x506Du);
    EXPECT_FLOAT_EQ(nodes[0].v[2].x, static_cast<float>(kScreenW));
    EXPECT_FLOAT_EQ(nodes[0].v[2].y, static_cast<float>(kScreenH));
    otable_clear();
    gRenderFeatures.HalfBlend = 1;
    screen_set_tint(255 << 12 | 0xFFF, 128 << 12, 0, 128 << 12);
    screen_draw_overlays();
    EXPECT_EQ(front_nodes()[0].v[0].diffuse, 0x807F4000u);
    otable_clear();
    screen_tint_off();
    screen_draw_overlays();
    EXPECT_TRUE(front_nodes().empty());
}

TEST_F(TransitionTest, DimNeedsAlphaShading)
{
    gDeviceCaps[CAP_ALPHA_SHADE] = 1;
    // The dim quad is queued only when the device reports alpha shading, with its level as the
    // alpha over black.
    screen_draw_dim(0x60);
    ASSERT_EQ(front_nodes().size(), 1u);
    EXPECT_EQ(front_nodes()[0].v[0].diffuse, 0x60000000u);
    otable_clear();
    gDeviceCaps[CAP_ALPHA_SHADE] = 0;
    screen_draw_dim(0x60);
    EXPECT_TRUE(front_nodes().empty());
}

TEST_F(TransitionTest, IrisClosesRoundTheWholeTurnAndCoversTheScreenAtTheEnd)
{
    screen_start_transition(9);
    // Kind 9 is the iris wipe.
    screen_update_transition();  // c = 32: the ring's inner edge at radius 224
    ASSERT_TRUE(gScreenTransition.wipe_on);
    screen_draw_overlays();
    auto nodes = front_nodes();
    ASSERT_FALSE(nodes.empty());
    for (const QueuedNode& n : nodes) {
        // Clipped lists: never fans.
        EXPECT_EQ(n.flags & PRIM_FAN, 0u);
        EXPECT_EQ(n.v.size() % 3, 0u);
    }
    // Filling the target white first shows which pixels the overlay blacks out.
    plat_surface_fill(gRenderTarget, nullptr, 0xFFFF);
    render_draw_overlay_now();
    EXPECT_EQ(probe(256, 120), 0xFFFF);
    EXPECT_EQ(probe(2, 2), 0);
    // Either side of angle 0, where the last segment meets the first.
    EXPECT_EQ(probe(470, 117), 0);
    EXPECT_EQ(probe(470, 123), 0);
    // Seven more updates bring c to 256. The transition is still not done, yet the whole screen,
    // centre included, is black.
    for (int i = 0; i < 7; ++i)
        screen_update_transition();  // c = 256: the inner edge at the centre
    ASSERT_FALSE(screen_is_transition_done());
    plat_surface_fill(gRenderTarget, nullptr, 0xFFFF);
    screen_draw_overlays();
    render_draw_overlay_now();
    EXPECT_EQ(probe(256, 120), 0);
    EXPECT_EQ(probe(100, 200), 0);
}
