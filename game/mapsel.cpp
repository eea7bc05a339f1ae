// The map select screen's cursor, its eased moves between levels, and its
// drawing.
#include "game/mapsel.h"

#include "audio/audio_services.h"
#include "game/save.h"
#include "game/ui_text.h"
#include "input/pad.h"
#include "render/render_services.h"

#include <cstdio>

// Map count of each cursor row; cursor_keys keeps the 1-based map between 1 and the row's entry,
// so row 6 allows maps 1 to 5.
const u8 gMapsPerLevel[8] = {4, 3, 4, 3, 3, 3, 5, 5};
// mapsel_draw adds 1 each frame until it reaches 32, then drops it back to 0, so one camera move
// lasts 31 frames.
u16 gMapSelScroll;
i16 gMapSelPrevLevel;
// Set by mapsel_enter after a completed map. The cursor then steps to the next row by itself once
// gMapSelAutoDelay frames have passed with no screen transition running.
u32 gMapSelAuto, gMapSelAutoDelay;
// Raised once per drawn group, so eight times a frame. The cursor's row is passed as lit while the
// counter is at most 150 and as -1 above that, and the counter wraps after 300, giving about 19
// frames on and 19 off.
i16 gMapSelBlink;
// Runs from 0 to 31, advancing once per frame. The coin shows frame clock/4 of eight, the find
// icon shows clock/8 of four, and the gallery text appears only at 17 to 31.
i16 gMapSelIconClock;
u32 gMapSelBackLock;

namespace {

constexpr u32 kKeyLeft = 0x80, kKeyRight = 0x20;
constexpr i32 kLastLevel = static_cast<i32>(kMapLevels) - 1;
constexpr u8 kEffectMove = 128;
constexpr u32 kUiReplay1 = 60, kUiReplay2 = 61, kUiEnterSelect = 63, kUiNo = 93, kUiYes = 94, kUiAreYouSure = 98,
              kUiContinueAll = 101, kUiDataLost = 102, kUiChapter = 129, kUiCursorKeys = 139, kUiEnterLevel = 140,
              kUiGallery = 146;

// Levels reached, as cursor rows: a save or the last chapter's end can say
// 9, and the tables hold eight.
i32 levels_open()
{
    // Example: a highest level of 9 gives 8 rows, and 0 gives 1, so the first row is open in every
    // case.
    i32 h = gHighestLevel;
    return h < 1 ? 1 : h > static_cast<i32>(kMapLevels) ? static_cast<i32>(kMapLevels) : h;
}

i32 clamp_level(i32 level)
{
    return level < 0 ? 0 : level > kLastLevel ? kLastLevel : level;
}

// The cursor as the tables can take it.
i32 cursor_level()
{
    // The u16 is read as i16 first, so a cursor of 0xFFFF becomes -1 and clamps to row 0 rather
    // than to the last row.
    return clamp_level(static_cast<i16>(gMapSelLevel));
}

// Moves the cursor one map per call using this frame's pressed bits. Past either end of a row it
// crosses into the neighbouring row, which starts the eased camera move.
void cursor_keys(u32 pressed)
{
    i32 level = cursor_level();
    i32 map = static_cast<i16>(gMapSelMap);
    i32 before_level = level, before_map = map;
    // Set before any move, so a scroll started below eases from the row the cursor left.
    gMapSelPrevLevel = static_cast<i16>(level);
    if (pressed & kKeyLeft)
        map--;
    if (pressed & kKeyRight)
        map++;
    // On the highest reached row, the map cannot go past the highest reached map. Example:
    // gHighestLevel 3, gHighestMap 2, cursor on row 2 map 2; right gives 3, which is capped back
    // to 2, so nothing changes and no sound plays.
    if (level == gHighestLevel - 1 && map > gHighestMap)
        map = gHighestMap;
    if (map < 1) {
        if (level > 0) {
            level--;
            map = gMapsPerLevel[level];
            gMapSelScroll = 1;
        } else {
            map = 1;
        }
    }
    // Going past a row's last map moves to map 1 of the next row only when that row is open. With
    // three rows open, row 1 map 3 plus right becomes row 2 map 1; on the last open row the cursor
    // stays on the last map.
    if (map > gMapsPerLevel[level]) {
        if (level + 1 < levels_open()) {
            level++;
            map = 1;
            gMapSelScroll = 1;
        } else {
            map = gMapsPerLevel[level];
        }
    }
    gMapSelLevel = static_cast<u16>(level);
    gMapSelMap = static_cast<u16>(map);
    Zvk.DB.Level = static_cast<u32>(level + 1);
    // The click and the blink restart happen only on a real move, so pushing against an end is
    // silent. Restarting the blink shows the new row lit at once.
    if ((pressed & (kKeyLeft | kKeyRight)) && (level != before_level || map != before_map)) {
        gAudio.snd_play_effect(nullptr, kEffectMove, SND_FLAG_FRONT_END);
        gMapSelBlink = 0;
    }
}

void text5(const char* s, i32 y, i32 grey, i32 x)
{
    gRender.text_print(s, y, grey, grey, grey, 0, 5, x);
}

void prompt()
{
    gRender.text_print_centred_grey(ui_text(kUiContinueAll), 80);
    gRender.text_print_centred_grey(ui_text(kUiDataLost), 100);
    gRender.text_print_centred_grey(ui_text(kUiAreYouSure), 130);
    i32 yes = static_cast<i32>(gMapSelectConfirmYes);
    gRender.text_print_menu_item(ui_text(kUiYes), 155, 1, yes, 1, 224);
    gRender.text_print_menu_item(ui_text(kUiNo), 155, 0, yes, 0, 288);
    gRender.text_print_centred_grey(ui_text(kUiEnterSelect), 235);
}

// Tiles the background image on a 64-unit grid of 19 by 11 tiles, shifted by the camera modulo 64
// so it scrolls smoothly. Example: cam_x 100 gives -100 % 64 = -36, so the first column is at
// -612.
void background(i32 cam_x, i32 cam_y)
{
    const TileImage* tile = &gTileImages[kMapSelBackgroundTile];
    i32 x0 = (-cam_x) % 64 - 576, y0 = (-cam_y) % 64 - 320;
    for (i32 row = 0; row < 11; ++row)
        for (i32 col = 0; col < 19; ++col)
            gRender.tile_draw_image(tile, x0 + 64 * col, y0 + 64 * row, 256, 0, 128, 128, 128);
}

void level_texts(i32 level, i32 map)
{
    gRender.text_print_centred_grey(ui_text(kUiCursorKeys), 215);
    gRender.text_print_centred_grey(ui_text(kUiEnterLevel), 235);
    text5(ui_area_name(static_cast<u32>(level + 1)), 96, 128, 174);
    char line[64];
    std::snprintf(line, sizeof line, "%s %d", ui_text(kUiChapter), map);
    text5(line, 115, 168, 174);
    // Totals are stored five per 1-based level, so row 0 map 2 reads entry 7. A map outside 1 to 5
    // shows 0.
    i32 total = map >= 1 && map <= 5 ? gMapCoinTotals[(level + 1) * 5 + map] : 0;
    std::snprintf(line, sizeof line, "%d", total);
    text5(line, 145, 168, 199);
}

void icons(i32 level, i32 map)
{
    gMapSelIconClock = static_cast<i16>((gMapSelIconClock + 1) & 31);
    i32 index = save_map_index(static_cast<u32>(level + 1), static_cast<u32>(map));
    // A map with no save index is drawn as having no flags: a plain coin and no find icon.
    u8 flags = index >= 0 ? gMapFlags[index] : 0;
    const TileImage* coin = &gTileImages[kMapSelCoinFirst + gMapSelIconClock / 4];
    if (flags & MAP_FLAG_ALL_COINS)
        gRender.tile_draw_image(coin, 138, 127, 0, 0, 127, 101, 21);
    else
        gRender.tile_draw_image(coin, 138, 127, 0, 0, 128, 128, 128);
    if (flags & MAP_FLAG_FOUND)
        gRender.tile_draw_image(&gTileImages[kMapSelFindFirst + gMapSelIconClock / 8], 85, 125, 0, 0, 128, 128, 128);
    if ((flags & (MAP_FLAG_FOUND | MAP_FLAG_ALL_COINS)) == (MAP_FLAG_FOUND | MAP_FLAG_ALL_COINS) && gMapSelIconClock > 16)
        text5(ui_text(kUiGallery), 75, 128, 174);
}

}  // namespace

// Coming back from a finished map on any level but 8 puts the cursor on that map and arms the
// automatic move 30 frames later; otherwise the stored cursor is kept. In both cases the cursor is
// then limited to the rows and maps reached.
void mapsel_enter()
{
    Zvk.DB.Tribe = 1;
    if (gReturnToMapSelect && gCompletedLevel != 8) {
        gMapSelLevel = static_cast<u16>(clamp_level(static_cast<i32>(gCompletedLevel) - 1));
        gMapSelMap = static_cast<u16>(gCompletedMap);
        gMapSelAuto = 1;
        gMapSelAutoDelay = 30;
        gMapSelBackLock = 0;
        gReturnToMapSelect = 0;
    } else {
        gMapSelAuto = 0;
        gMapSelAutoDelay = 0;
    }
    i32 level = static_cast<i16>(gMapSelLevel);
    if (level > gHighestLevel - 1)
        level = gHighestLevel - 1;
    // Clamping after the highest-level limit also covers a highest level of 0, which would
    // otherwise give row -1.
    level = clamp_level(level);
    gMapSelLevel = static_cast<u16>(level);
    if (level == gHighestLevel - 1 && gMapSelMap > gHighestMap)
        gMapSelMap = gHighestMap;
    // The automatic move needs a next level on the map.
    if (gMapSelAuto && level >= kLastLevel)
        gMapSelAuto = 0;
    gMapSelScroll = 0;
    gRender.screen_start_transition(2);
    gRender.tile_load_pack("TEST9.TLE");
}

void mapsel_draw()
{
    u32 pressed = 0;
    bool transition = gRender.screen_transition_running();
    // While the automatic move is pending, the frame's presses are zeroed, so code that reads them
    // later in the frame sees none. The delay only counts down on frames without a transition.
    if (gMapSelAuto) {
        gMenuPressed = 0;
        gPadPressed = 0;
        if (!transition) {
            if (gMapSelAutoDelay > 0)
                gMapSelAutoDelay--;
            if (gMapSelAutoDelay == 0 && gMapSelScroll == 0) {
                gMapSelPrevLevel = static_cast<i16>(cursor_level());
                gMapSelLevel = static_cast<u16>(clamp_level(cursor_level() + 1));
                gMapSelScroll = 1;
                gMapSelMap = 1;
            }
        }
    } else {
        pressed = gMenuPressed;
    }
    i32 level = cursor_level();
    const MapLevelPlace& place = gMapLevelPlaces[level];
    i32 cam_x = place.x, cam_y = place.y;
    if (gMapSelScroll == 0 && !gMapSelectConfirmOpen && !transition) {
        cursor_keys(pressed);
        level = cursor_level();
    }
    i32 map = static_cast<i16>(gMapSelMap);
    Zvk.DB.Map = gMapSelMap;
    const MapLevelPlace& now = gMapLevelPlaces[level];
    cam_x = now.x, cam_y = now.y;
    gMapZoom = now.zoom;
    // Eases from the previous row to the cursor's row with t = 32 - scroll and weight w = 256 -
    // t*t/4 out of 256. Scroll 1 gives w 16, scroll 16 gives 192 and scroll 31 gives 256, so the
    // move starts fast and settles. Position and zoom blend the same way, and reaching 32 also
    // ends the automatic move.
    if (gMapSelScroll != 0) {
        const MapLevelPlace& from = gMapLevelPlaces[clamp_level(gMapSelPrevLevel)];
        i32 t = 32 - gMapSelScroll;
        i32 w = 256 - ((t * t) >> 2);
        cam_x = (now.x * w + from.x * (256 - w)) / 256;
        cam_y = (now.y * w + from.y * (256 - w)) / 256;
        gMapZoom = (now.zoom * w + from.zoom * (256 - w)) / 256;
        if (++gMapSelScroll >= 32) {
            gMapSelScroll = 0;
            gMapSelAuto = 0;
        }
    }
    if (gMapSelectConfirmOpen) {
        prompt();
    } else if (!(level + 1 == gHighestLevel && map == gHighestMap)) {
        gRender.text_print_centred_grey(ui_text(kUiReplay1), 14);
        gRender.text_print_centred_grey(ui_text(kUiReplay2), 32);
    }
    background(cam_x, cam_y);
    if (!gMapSelectConfirmOpen)
        level_texts(level, map);
    for (i16 g = 0; g < static_cast<i16>(kMapLevels); ++g) {
        gMapSelBlink++;
        i16 lit = gMapSelBlink <= 150 ? static_cast<i16>(level) : static_cast<i16>(-1);
        gRender.tile_draw_group(static_cast<i16>(-cam_x), static_cast<i16>(-cam_y), g, static_cast<i16>(map), lit);
        if (gMapSelBlink > 300)
            gMapSelBlink = 0;
    }
    if (!gMapSelectConfirmOpen)
        icons(level, map);
}

// True while the camera moves or the automatic move has not yet happened.
bool mapsel_busy()
{
    return gMapSelScroll != 0 || gMapSelAuto != 0;
}

bool mapsel_back_locked()
{
    return gMapSelBackLock != 0;
}
