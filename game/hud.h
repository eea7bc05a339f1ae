#pragma once
// The heads-up display: sprites of the level's HUD set drawn on the 512 x
// 240 overlay, the counters that slide in when their values change, the
// banners, the cinema bars and the title tiles.
#include "game/game_services.h"
#include "game/hud_pause.h"  // gPauseMenuOpen

// One HUD sprite with its own fade and place.
struct HudElement {
    i16 alpha;      // 0 not drawn; 1..127 (doubled when drawn); 255 opaque
    u8 fade_in;     // 1 fading in, 0 fading out
    u8 alpha_flag;  // set: the alpha makes it translucent; clear: opaque
    u32 frame;      // within the HUD sprite set
    i32 x, y;       // top left, virtual units
    u8 tinted;
    u8 tint_r, tint_g, tint_b;  // 128 = unchanged
    i32 right;      // 0 the natural width, else stretched from x to here
};
static_assert(sizeof(HudElement) == 24);

enum HudElementIndex : u32 {
    HUD_HEALTH_BACK,
    HUD_HEALTH_DIGIT,
    HUD_BAR_ICON,
    HUD_BAR_CAP,
    HUD_BAR_BACK,
    HUD_BAR_FILL,
    HUD_BAR_FILL2,
    HUD_BAR_MARKER,
    HUD_TALLY,
    HUD_COIN,
    HUD_FIND,
    HUD_COLUMN,
    HUD_GAME_TALLY,
    HUD_CENTRE,
    HUD_EXTRA,
    HUD_STATIC_ELEMENTS,
    HUD_SCRATCH = HUD_STATIC_ELEMENTS,
};
extern HudElement gHudElements[HUD_STATIC_ELEMENTS + 1];

// The counters that slide in and out, each with a show timer, a slide step
// and the value last shown.
enum HudCounter : u32 { HC_COINS, HC_TALLY, HC_FIND, HC_GAME_TALLY, HC_HEALTH, HC_BAR, HC_EXTRA, HC_COLUMN, HC_COUNT };
struct HudCounterState {
    i32 timer;
    i32 step;
    i32 snapshot;
};
extern HudCounterState gHudCounters[HC_COUNT];
extern u32 gHudAnimCounter;  // 0..31
extern i32 gHudSecretTimer, gHudCheckpointTimer;
extern u32 gHudSecretSnapshot, gHudCheckpointLatch;

constexpr i32 kHudShowFrames = 150;
constexpr i32 kHudBannerFrames = 90;
extern const i32 kHudSlide[16];
extern const i32 kHudCoinX[8];
extern const i32 kHudFindFrame[8];

// Size code = size mode x 2 + the alternate bit (the sprite's second
// texture when the element is opaque).
void hud_draw_element(const HudElement* e, u32 size_code);
// The scratch element at (x, y) with `frame`: with the alpha flag, `level`
// is its alpha; without, it is opaque in grey `level`. Level 0 draws nothing.
void hud_sprite_at(i32 x, i32 y, i32 frame, i32 level, i32 alpha_flag, i32 size_code);
// A flat rectangle x..x+width, bottom-height..bottom; flags bit 0 bucket 1,
// bit 1 half transparent.
void hud_draw_rect(i32 x, i32 bottom, i32 width, i32 height, u8 r, u8 g, u8 b, u32 flags);
// `value` limited to 0..999, as digit sprites 12 units apart.
void hud_draw_number(i32 x, i32 y, i32 value, i32 alpha);
void hud_draw_digits(const char* text, i32 x, i32 y, i32 alpha);
void hud_letterbox(bool on);
void hud_update_counters();
void hud_draw_banners();
// The current map's index into gMapCoins and gMapFlags, -1 for none.
i32 hud_current_map();

void hud_reset(i32 kind);
void hud_frame();
void hud_draw_flag1_mark(u32 counter);
void hud_draw_flag2_mark(u32 counter);
void hud_draw_slot_banner();
