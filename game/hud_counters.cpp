// The HUD's counters: each slides in when its value changes, stays for 150
// frames and slides away; while paused all of them stay in view.
#include "game/hud.h"

#include "game/mode_play.h"
#include "game/save.h"
#include "render/render_services.h"
#include "world/world_services.h"

HudCounterState gHudCounters[HC_COUNT];
u32 gHudAnimCounter;

// Slide offsets: y is the entry minus 64, so index 0 sits at -64, index 9 overshoots to 4, the
// peak 71 reaches 7, and the last entry settles the element at 0.
const i32 kHudSlide[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 68, 70, 71, 71, 70, 68, 64};
const i32 kHudCoinX[8] = {0, 0, 1, 5, 12, 10, 7, 0};
const i32 kHudFindFrame[8] = {0, 1, 2, 3, 3, 2, 1, 0};

namespace {

// Per-frame x nudges for the animated sprites, indexed by the 0..15 frame step that
// hud_update_counters passes in.
constexpr i32 kGameTallyX[16] = {0, 0, 2, 2, 13, 10, 6, 0, 0, 0, 3, 3, 12, 10, 6, 0};
constexpr i32 kTallyX[16] = {0, 0, 3, 9, 9, 8, 5, 4, 0, 2, 0, 3, 8, 4, 4, 0};
constexpr i32 kFlipX[8] = {0, 1, 3, 5, 5, -5, -3, -1};
constexpr i32 kFlipWidth[8] = {48, 40, 32, 16, 0, 16, 32, 40};
// The column marks stack down from y 88; more would leave the screen.
constexpr i32 kColumnMarksMax = 10;

// Counter values carry 12 fraction bits, so 0x5000 gives 5.
i32 whole(i32 v)
{
    return v >> 12;
}

// The shared rule: show timer running, slide in; run out, slide back.
void slide(HudCounterState& c, HudElement& e)
{
    // Sliding in writes indices 0..15, then holds at the last one (y 0) while the timer runs.
    // Sliding out walks back from index 15, so the element is at -64 sixteen frames after its
    // timer ends. Callers draw it only while y > -32.
    if (c.timer > 0) {
        c.timer--;
        if (c.step < 16)
            e.y = kHudSlide[c.step++] - 64;
    } else if (c.step > 0) {
        e.y = kHudSlide[--c.step] - 64;
    }
}

void coins(u32 f, bool paused)
{
    HudCounterState& c = gHudCounters[HC_COINS];
    HudElement& e = gHudElements[HUD_COIN];
    i32 map = hud_current_map();
    i32 value = map >= 0 ? gMapCoins[map] : 0;
    // While paused, the timer is refreshed every frame, so the coins stay in view. The snapshot
    // holds whole coins, so a fractional change does not retrigger the slide.
    if (whole(value) != c.snapshot || paused) {
        c.snapshot = whole(value);
        c.timer = kHudShowFrames;
    }
    slide(c, e);
    if (!((value != 0 || paused) && (gHudItemMask & HUD_ITEM_COINS) && e.y > -32))
        return;
    e.frame = 10 + (f & 7);
    e.x = 440 + kHudCoinX[f & 7];
    // Tinted once the map's coins reach the level total, for example 40 of 40.
    e.tinted = whole(value) >= static_cast<i32>(gLevelCoinTotal) ? 1 : 0;
    hud_draw_number(440, e.y + 18, whole(value), 127);
    if (paused) {
        hud_sprite_at(438, e.y + 30, gLevelCoinTotal < 100 ? 88 : 89, 127, 1, 0);
        // The total is capped at three digits, like the count.
        hud_draw_number(440, e.y + 34, static_cast<i32>(gLevelCoinTotal > 999 ? 999u : gLevelCoinTotal), 127);
    }
    hud_draw_element(&e, 0);
}

void tally(u32 f)
{
    HudCounterState& c = gHudCounters[HC_TALLY];
    HudElement& e = gHudElements[HUD_TALLY];
    i32 v = whole(gLevelTally);
    // A pending HUD request keeps the tally shown.
    if (v != c.snapshot || gHudRequest != 0) {
        c.snapshot = v;
        c.timer = kHudShowFrames;
    }
    slide(c, e);
    if (!(gLevelTally != 0 && (gHudItemMask & HUD_ITEM_TALLY) && e.y > -32))
        return;
    e.frame = 19 + f;
    e.x = 388 + kTallyX[f];
    // Four digits won't fit, so a looping sprite takes the number's place.
    if (v < 1000)
        hud_draw_number(388, e.y + 18, v, 127);
    else
        hud_sprite_at(380, e.y, 90 + static_cast<i32>(f & 7), 127, 1, 0);
    hud_draw_element(&e, 0);
}

void find(u32 f, bool paused)
{
    HudCounterState& c = gHudCounters[HC_FIND];
    HudElement& e = gHudElements[HUD_FIND];
    i32 v = whole(gFindCount);
    if (v != c.snapshot) {
        i32 map = hud_current_map();
        // Only a rise marks the map; a drop just resyncs the snapshot. hud_reset seeds this
        // snapshot, so a count already held at level start marks nothing.
        if (v > c.snapshot && map >= 0)
            gMapFlags[map] |= MAP_FLAG_FOUND;
        c.snapshot = v;
        c.timer = kHudShowFrames;
    }
    slide(c, e);
    // While the extra item is shown, the find counter yields to it, except in the pause view.
    if (!(gFindCount != 0 && (gHudItemMask & HUD_ITEM_FINDS) && (!(gHudFlags & HUD_FLAG_EXTRA_ITEM) || paused) && e.y > -32))
        return;
    e.frame = 65 + kHudFindFrame[f & 7];
    hud_draw_number(284, e.y + 18, v, 127);
    hud_draw_element(&e, 0);
}

void game_tally(u32 f)
{
    HudCounterState& c = gHudCounters[HC_GAME_TALLY];
    HudElement& e = gHudElements[HUD_GAME_TALLY];
    i32 v = whole(gGameTally);
    if (v != c.snapshot) {
        c.snapshot = v;
        c.timer = kHudShowFrames;
    }
    slide(c, e);
    // 0x1000 is one whole unit, so a fraction alone shows nothing.
    if (!(gGameTally >= 0x1000 && (gHudItemMask & HUD_ITEM_GAME_TALLY) && e.y > -32))
        return;
    e.frame = ((gHudFlags & HUD_FLAG_TALLY_FRAMES) ? 90u : 35u) + f;
    e.x = 336 + kGameTallyX[f];
    hud_draw_number(336, e.y + 18, v, 127);
    hud_draw_element(&e, 0);
}

void bar()
{
    HudCounterState& c = gHudCounters[HC_BAR];
    HudElement& icon = gHudElements[HUD_BAR_ICON];
    i32 v = whole(gBarValue), m = whole(gBarMarker);
    // A positive marker or the keep-bar item pins the bar on screen.
    if (gBarMarker > 0 || (gHudItemMask & HUD_ITEM_KEEP_BAR) || v != c.snapshot) {
        c.snapshot = v;
        c.timer = kHudShowFrames;
    }
    slide(c, icon);
    if (!(icon.y >= -31 && gBarValue > 0 && (gHudItemMask & HUD_ITEM_BAR)))
        return;
    // The other bar parts follow the icon's slide and drop any tint.
    for (u32 i = HUD_BAR_ICON; i <= HUD_BAR_MARKER; ++i) {
        gHudElements[i].y = icon.y;
        gHudElements[i].tinted = 0;
    }
    gHudElements[HUD_BAR_CAP].x = 213;
    gHudElements[HUD_BAR_BACK].right = 213;
    // Fill widths grow from x 48: a value of 100 ends the fill at 148, and the marker sits at 146.
    gHudElements[HUD_BAR_FILL].right = 48 + v;
    gHudElements[HUD_BAR_FILL2].right = 48 + m;
    gHudElements[HUD_BAR_MARKER].x = v + 46;
    u32 fill = 3, fill2 = 2;
    if (gHudFlags & HUD_FLAG_BAR_COLOURS_1)
        fill = 7, fill2 = 6;
    else if (gHudFlags & HUD_FLAG_BAR_COLOURS_2)
        fill = 9, fill2 = 8;
    gHudElements[HUD_BAR_FILL].frame = fill;
    gHudElements[HUD_BAR_FILL2].frame = fill2;
    // Drawn in this fixed order every frame.
    for (u32 i : {HUD_BAR_MARKER, HUD_BAR_FILL2, HUD_BAR_FILL, HUD_BAR_BACK, HUD_BAR_ICON, HUD_BAR_CAP})
        hud_draw_element(&gHudElements[i], 0);
}

void health()
{
    HudCounterState& c = gHudCounters[HC_HEALTH];
    HudElement& back = gHudElements[HUD_HEALTH_BACK];
    HudElement& digit = gHudElements[HUD_HEALTH_DIGIT];
    // The raw value is compared, so any change, even a fraction, shows health. Health also stays
    // up while below five whole.
    if (gHealth < 0x5000 || gHealth != c.snapshot)
        c.timer = kHudShowFrames;
    slide(c, back);
    digit.y = back.y;
    if (!(back.y > -32 && (gHudItemMask & HUD_ITEM_HEALTH)))
        return;
    // The back's frame doubles as the flip phase: 51 at rest, 52..58 mid-flip.
    u32 phase = back.frame;
    bool draw_digit = true;
    // Once a change starts the flip, phase != 51 keeps it advancing every frame until it wraps
    // from 58 back to 51.
    if ((gHealth != c.snapshot || phase != 51) && phase < 59) {
        phase++;
        // Halfway through, at 55, the shown value switches: the snapshot catches up and the digit
        // takes its new frame, but is skipped for this one frame.
        if (phase == 55) {
            c.snapshot = gHealth;
            digit.frame = static_cast<u32>(59 + whole(gHealth));
            draw_digit = false;
        }
        if (phase > 58)
            phase = 51;
    }
    // A frame past the flip's range (a script may have put it there) is
    // brought back to rest rather than indexing past the flip tables.
    if (phase < 51 || phase > 58)
        phase = 51;
    back.frame = phase;
    // Only the ten digit sprites: a health past 9 or below 0 shows none.
    bool digit_in_range = digit.frame >= 59 && digit.frame <= 68;
    if (draw_digit && digit_in_range) {
        u32 k = phase - 51;
        if (k == 0) {
            digit.x = 232;
            digit.right = 0;
        } else {
            // Example, k 2: x = 256 + 3 - 16 = 243 and right = 275. At k 4 the width is 0, so the
            // digit is not drawn.
            digit.x = 256 + kFlipX[k] - kFlipWidth[k] / 2;
            digit.right = digit.x + kFlipWidth[k];
        }
        if (k == 0 || kFlipWidth[k] != 0)
            hud_draw_element(&digit, 1);
    }
    hud_draw_element(&back, 1);
}

void columns(bool paused)
{
    // Hidden in the pause view.
    if (!(gHudFlags & HUD_FLAG_COLUMNS) || paused)
        return;
    gRender.text_print_markup_grey("Tamlo", 32, 80);
    gRender.text_print_markup_grey("Grusk", 424, 80);
    i32 left = whole(gColumnLeft), right = whole(gColumnRight);
    // Example: a left value of 12 whole draws ten marks, from y 88 to y 232.
    for (i32 i = 0; i < left && i < kColumnMarksMax; ++i)
        hud_sprite_at(32, 88 + 16 * i, 90, 127, 1, 0);
    for (i32 i = 0; i < right && i < kColumnMarksMax; ++i)
        hud_sprite_at(456, 88 + 16 * i, 90, 127, 1, 0);
}

void column_counter(u32 f)
{
    if (!(gHudFlags & HUD_FLAG_COLUMN_COUNTER))
        return;
    HudCounterState& c = gHudCounters[HC_COLUMN];
    HudElement& e = gHudElements[HUD_COLUMN];
    i32 v = whole(gColumnLeft);
    if (v != c.snapshot) {
        c.snapshot = v;
        c.timer = kHudShowFrames;
    }
    // Uses its own linear slide: in at 8 units a frame up to 0, out at 1 unit a frame until -32.
    if (c.timer > 0) {
        c.timer--;
        if (e.y < 0)
            e.y = e.y + 8 > 0 ? 0 : e.y + 8;
    } else if (e.y >= -31) {
        e.y--;
    }
    // Shares the game tally's item bit and its place at x 336.
    if (!(e.y >= -31 && gColumnLeft != 0 && (gHudItemMask & HUD_ITEM_GAME_TALLY)))
        return;
    e.frame = 90 + (f & 15);
    hud_draw_number(336, e.y + 18, v, 127);
    hud_draw_element(&e, 0);
}

void extra(u32 f, bool paused)
{
    HudCounterState& c = gHudCounters[HC_EXTRA];
    HudElement& e = gHudElements[HUD_EXTRA];
    // Driven by the flag alone, with no show timer.
    if (gHudFlags & HUD_FLAG_EXTRA_ITEM) {
        if (c.step < 16)
            e.y = kHudSlide[c.step++] - 64;
    } else if (c.step > 0) {
        e.y = kHudSlide[--c.step] - 64;
    }
    if (e.y > -32 && !paused) {
        e.frame = 69 + (f & 7);
        hud_draw_element(&e, 1);
    }
}

}  // namespace

i32 hud_current_map()
{
    return save_map_index(Zvk.DB.Level, Zvk.DB.Map);
}

void hud_update_counters()
{
    // Fades every static element by 16 a frame toward 0 or 127; from 0, a fade in takes 8 frames.
    for (u32 i = 0; i < HUD_STATIC_ELEMENTS; ++i) {
        HudElement& e = gHudElements[i];
        if (e.fade_in)
            e.alpha = static_cast<i16>(e.alpha + 16 > 127 ? 127 : e.alpha + 16);
        else
            e.alpha = static_cast<i16>(e.alpha - 16 < 0 ? 0 : e.alpha - 16);
    }
    // These counters skip the fade: they are forced to full alpha every frame and hide by sliding
    // instead.
    for (u32 i : {HUD_COIN, HUD_TALLY, HUD_FIND, HUD_GAME_TALLY, HUD_COLUMN, HUD_EXTRA}) {
        gHudElements[i].alpha = 127;
        gHudElements[i].fade_in = 1;
    }
    // While the panel display is on, every counter is kept shown.
    if (gPanelDisplay)
        for (HudCounterState& c : gHudCounters)
            c.timer = kHudShowFrames;
    // While a text box or the bars are up, nothing is drawn and the animation counter does not
    // advance here.
    if (gPagedTextBox.state != 0 || gLetterboxRequest || gLetterboxHeight > 0)
        return;
    gHudAnimCounter = (gHudAnimCounter + 1) & 31;
    // Halving gives 0..15 and steps every second frame; users of 8-entry tables mask with 7.
    u32 f = gHudAnimCounter / 2;
    bool paused = gPaused != 0;
    coins(f, paused);
    tally(f);
    find(f, paused);
    game_tally(f);
    bar();
    health();
    columns(paused);
    column_counter(f);
    extra(f, paused);
    // The centre element is drawn only while a request is pending and the game is not paused.
    if (gHudRequest != 0 && !paused)
        hud_draw_element(&gHudElements[HUD_CENTRE], 1);
}
