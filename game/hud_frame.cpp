// The HUD's frame: the title tiles, the cinema bars, the banners, the pause
// dim; its reset at level start; the marks and banner of the statistics and
// slot pages.
#include "game/hud.h"

#include "core/fix_math.h"
#include "game/save.h"
#include "render/render_services.h"
#include "world/world_services.h"

#include <cstring>

i32 gHudSecretTimer, gHudCheckpointTimer;
u32 gHudSecretSnapshot, gHudCheckpointLatch;

namespace {

// Fly distances, indexed by frames since a letter started moving; they grow to 376 units at the
// last step.
constexpr i32 kFly[32] = {1,   3,   6,   10,  15,  21,  28,  36,  45,  55,  66,  78,  91,  105, 120, 136,
                          152, 168, 184, 192, 200, 216, 232, 248, 264, 280, 296, 312, 328, 344, 360, 376};
// The bars grow and shrink by 4 a frame, so they reach full height in 8 frames.
constexpr i32 kLetterboxMax = 32;
constexpr u32 kSecretText = 9, kCheckpointText = 10;

// A fading element that starts invisible (alpha 0) with a neutral tint.
HudElement element(u32 frame, i32 x, i32 y)
{
    HudElement e{};
    e.alpha_flag = 1;
    e.frame = frame;
    e.x = x;
    e.y = y;
    e.tint_r = e.tint_g = e.tint_b = 128;
    return e;
}

// The static elements as a level starts them.
void initial_elements()
{
    // Entries are in HudElementIndex order, so each entry's position is its element index.
    const HudElement table[HUD_STATIC_ELEMENTS] = {
        element(51, 232, 0),  element(59, 232, 0),  element(0, 32, 0),   element(1, 32, 0),
        element(4, 48, 0),    element(3, 48, 0),    element(2, 48, 0),   element(5, 48, 0),
        element(19, 388, 0),  element(10, 440, 0),  element(65, 284, 0), element(90, 336, 0),
        element(35, 336, 0),  element(18, 236, 112), element(69, 284, 0),
    };
    for (u32 i = 0; i < HUD_STATIC_ELEMENTS; ++i)
        gHudElements[i] = table[i];
    HudElement& coin = gHudElements[HUD_COIN];
    coin.tint_r = 159, coin.tint_g = 127, coin.tint_b = 31;
}

i32 char_width(char c)
{
    const char s[2] = {c, 0};
    return gRender.text_width(s);
}

// Letters wave and fly in from the right 4 frames apart, rest, and fly out
// to the left in the same order; T counts down from 90.
void draw_wave(const char* text, i32 T)
{
    i32 n = static_cast<i32>(std::strlen(text));
    i32 W = 0;
    for (i32 i = 0; i < n; ++i)
        W += char_width(text[i]);
    // Centres the text's total width on the 512-wide screen; the letters themselves are placed 16
    // apart.
    i32 x0 = (512 - W) / 2;
    for (i32 i = 0; i < n; ++i) {
        i32 base = 16 * i - char_width(text[i]) / 2 + x0 + 6;
        // The wave's angle advances 64 per frame and per letter, wrapping at 4096.
        i32 y = 112 + (fix_sin(((T + i) * 64) & 4095) >> 8);
        i32 a = 4 * n + 32 - 4 * i, b = 4 * i;
        i32 x;
        // Letter i rests until T reaches 4n + 32 - 4i and is gone 32 frames later. With five
        // letters, the last one starts out at T 36 and has left by T 4.
        if (T <= a) {
            if (a - T >= 32)
                continue;
            x = base - kFly[a - T];
        } else if (90 - T > b) {
            x = base;
        } else {
            // Flying in, k counts down to 0 as T falls: with b 4, T 89 gives k 3, so x is base +
            // 10.
            i32 k = b + T - 90;
            if (k >= 32)
                continue;
            x = base + kFly[k];
        }
        const char s[2] = {text[i], 0};
        gRender.text_print(s, y, 128, 128, 128, 0, 6, x);
    }
}

void title_tiles()
{
    // Eight tiles in a 4 by 2 grid, 128 units wide, with rows at y 0 and y 95.
    for (u32 i = 0; i < 8; ++i)
        hud_sprite_at(static_cast<i32>(i % 4) * 128, i < 4 ? 0 : 95, static_cast<i32>(i), 127, 1, 1);
}

}  // namespace

void hud_letterbox(bool on)
{
    if (on && gLetterboxHeight < kLetterboxMax)
        gLetterboxHeight += 4;
    else if (!on && gLetterboxHeight > 0)
        gLetterboxHeight -= 4;
    i32 h = gLetterboxHeight;
    if (h == 0)
        return;
    // The bottom bar spans 240-2h..240 and the top bar 0..h; at full height, that is 176..240 and
    // 0..32.
    hud_draw_rect(0, 240, 512, 2 * h, 0, 0, 0, 1);
    hud_draw_rect(0, h, 512, h, 0, 0, 0, 1);
}

void hud_draw_banners()
{
    if (gPaused)
        return;
    if (gHudFlags & HUD_FLAG_SECRET_BANNER) {
        // Each change in the secret count while the flag is set restarts the banner.
        if (gSecretsFound != gHudSecretSnapshot) {
            gHudSecretSnapshot = gSecretsFound;
            gHudSecretTimer = kHudBannerFrames;
        }
    } else {
        gHudSecretTimer = 0;
    }
    if (gHudFlags & HUD_FLAG_CHECKPOINT_BANNER) {
        // The latch plays the checkpoint banner once per setting of the flag; clearing the flag
        // rearms it.
        if (!gHudCheckpointLatch) {
            gHudCheckpointLatch = 1;
            gHudCheckpointTimer = kHudBannerFrames;
        }
    } else {
        gHudCheckpointLatch = 0;
        gHudCheckpointTimer = 0;
    }
    // The timer is decremented first, so draw_wave sees 89 down to 0.
    if (gHudSecretTimer > 0)
        draw_wave(ui_text(kSecretText), --gHudSecretTimer);
    if (gHudCheckpointTimer > 0)
        draw_wave(ui_text(kCheckpointText), --gHudCheckpointTimer);
}

void hud_frame()
{
    if (gGameMode == MODE_TITLE) {
        title_tiles();
        return;
    }
    if (gGameMode != MODE_PLAY && gGameMode != MODE_PLAY_TO_TITLE)
        return;
    // While a text box or letterbox is up, the counters freeze, but the banners keep playing and
    // the animation counter keeps ticking.
    bool cinema = gLetterboxRequest || gPagedTextBox.state != 0;
    hud_letterbox(cinema);
    if (cinema) {
        gHudAnimCounter = (gHudAnimCounter + 1) & 31;
        hud_draw_banners();
        return;
    }
    if (!gPaused) {
        gPauseMenuOpen = 0;
        hud_update_counters();
        hud_draw_banners();
        return;
    }
    // Paused: every counter is held in view under the options menu, and the dim is drawn after the
    // HUD.
    gGameFlow.menu_run_options();
    for (HudCounterState& c : gHudCounters)
        c.timer = kHudShowFrames;
    hud_update_counters();
    hud_draw_banners();
    gRender.screen_draw_dim(96);
}

void hud_reset(i32 kind)
{
    // Only kind 0 resets.
    if (kind != 0)
        return;
    gHealth = 5 << 12;
    for (HudCounterState& c : gHudCounters)
        c = HudCounterState{kHudShowFrames, 0, 0};
    // Seeding the snapshots with current values means the first frame sees no change, so finds
    // held at level start don't set the found flag.
    gHudCounters[HC_FIND].snapshot = gFindCount >> 12;
    gHudCounters[HC_HEALTH].snapshot = gHealth;
    gHudSecretSnapshot = gSecretsFound;
    gHudSecretTimer = gHudCheckpointTimer = 0;
    gHudCheckpointLatch = 0;
    gHudFlags = 0;
    gColumnLeft = gColumnRight = 0;
    gHudRequest = 0;
    gHudItemMask = HUD_ITEMS_ON_RESET;
    initial_elements();
    // Counters start just out of view at -32 with full timers, so they all slide in together.
    for (u32 i : {HUD_HEALTH_BACK, HUD_HEALTH_DIGIT, HUD_COIN, HUD_TALLY, HUD_FIND, HUD_GAME_TALLY, HUD_COLUMN,
                  HUD_EXTRA})
        gHudElements[i].y = -32;
    gHudElements[HUD_HEALTH_BACK].frame = 51;
    // Digit frame 64 is 59 + 5, matching the health just set.
    gHudElements[HUD_HEALTH_DIGIT].frame = 64;
    for (u32 i = 0; i < HUD_STATIC_ELEMENTS; ++i) {
        gHudElements[i].alpha = 0;
        gHudElements[i].fade_in = 1;
    }
    i32 map = hud_current_map();
    bool coins = map >= 0 && gMapCoins[map] != 0;
    // The coin element fades in only when the map has coins and no text box or letterbox is up.
    gHudElements[HUD_COIN].fade_in = coins && gPagedTextBox.state == 0 && !gLetterboxRequest ? 1 : 0;
}

void hud_draw_flag1_mark(u32 counter)
{
    // The counter is halved and wrapped to 0..7, giving a new frame every second tick.
    u32 g = (counter >> 1) & 7;
    HudElement e = gHudElements[HUD_FIND];
    e.x = 270, e.y = 135;
    e.frame = 65 + kHudFindFrame[g];
    hud_draw_element(&e, 0);
}

void hud_draw_flag2_mark(u32 counter)
{
    u32 g = (counter >> 1) & 7;
    HudElement e = gHudElements[HUD_COIN];
    e.x = 200 + kHudCoinX[g], e.y = 138;
    e.frame = 10 + g;
    // Tinted, so the copy shows the coin colour set at reset.
    e.tinted = 1;
    hud_draw_element(&e, 0);
}

void hud_draw_slot_banner()
{
    HudElement& s = gHudElements[HUD_SCRATCH];
    s = HudElement{};
    s.alpha = 255;
    s.frame = 77;
    s.x = 32, s.y = 166;
    s.tinted = 1;
    // Size code 21 means mode 10 (448 by 57) with the alternate texture, which applies because the
    // alpha flag is clear.
    hud_draw_element(&s, 10 * 2 + 1);
}
