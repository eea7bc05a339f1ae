// Two small text pages: what a save slot holds, and a level's statistics.
// Level numbers come from saves and scripts, so each area name is looked up
// by ui_area_name, which gives "" outside the table.
#include "game/front_stats.h"

#include "game/hud.h"
#include "game/mode_outro.h"
#include "game/mode_play.h"
#include "game/save.h"
#include "game/ui_text.h"
#include "render/render_services.h"
#include "world/world_services.h"

#include <cstdio>

u16 gStatsMarkClock;

namespace {

// Message numbers passed to ui_text.
constexpr u32 kUiNotSaved = 3, kUiPressSave = 70, kUiPressContinue = 71, kUiNo = 93, kUiYes = 94, kUiAreYouSure = 98, kUiEmpty = 105,
              kUiSlotTitle = 117, kUiChapter = 129, kUiGoldCoins = 130, kUiCoinsCollected = 132,
              kUiSecretsFound = 133, kUiCoins = 135;

void left(const char* s, i32 x, i32 y)
{
    // Left-aligned text at x, in the fixed grey 128 on each channel.
    gRender.text_print(s, y, 128, 128, 128, 0, 6, x);
}

void centred(const char* s, i32 y)
{
    gRender.text_print_centred_grey(s, y);
}

void centred_joined(u32 message, i32 value, i32 y)
{
    char line[80];
    // snprintf cuts the line at 79 characters; centred_joined(kUiChapter, 3, y) prints that
    // message, a space and 3.
    std::snprintf(line, sizeof line, "%s %d", ui_text(message), value);
    centred(line, y);
}

void centred_ratio(u32 message, i32 a, i32 b, i32 y)
{
    char line[80];
    std::snprintf(line, sizeof line, "%s %d / %d", ui_text(message), a, b);
    centred(line, y);
}

void outro_panel()
{
    centred(ui_area_name(gCompletedLevel), 62);
    centred_joined(kUiChapter, static_cast<i32>(gCompletedMap), 82);
    i32 map = save_map_index(gCompletedLevel, gCompletedMap);
    // Map coins are 20.12 fixed point, so the shift gives whole coins: 5 << 12 = 20480 becomes 5.
    // A level and map with no index show 0 coins and no marks.
    i32 coins = map >= 0 ? gMapCoins[map] >> 12 : 0;
    u8 flags = map >= 0 ? gMapFlags[map] : 0;
    centred_ratio(kUiCoinsCollected, coins, static_cast<i32>(gPrevCoinTotal), 110);
    // The clock steps once per drawn panel, before either mark uses it.
    gStatsMarkClock++;
    if (flags & MAP_FLAG_FOUND)
        hud_draw_flag1_mark(gStatsMarkClock);
    if (flags & MAP_FLAG_ALL_COINS)
        hud_draw_flag2_mark(gStatsMarkClock);
    centred_ratio(kUiSecretsFound, static_cast<i32>(gSecretsFound), static_cast<i32>(gPrevSecretTotal), 130);
    // While the confirm box is open it replaces the save and continue prompts. Yes passes 1 and No
    // passes 0, each with the current choice gOutroConfirmYes.
    if (gOutroConfirmOpen) {
        centred(ui_text(kUiAreYouSure), 180);
        i32 yes = static_cast<i32>(gOutroConfirmYes);
        gRender.text_print_menu_item(ui_text(kUiYes), 200, 1, yes, 5, 224);
        gRender.text_print_menu_item(ui_text(kUiNo), 200, 0, yes, 4, 288);
    } else {
        // After a failed save, the reason from save_write_error follows the not-saved text on its
        // own line above the prompts.
        if (gOutroSaveFailed) {
            char line[160];
            std::snprintf(line, sizeof line, "%s %s", ui_text(kUiNotSaved), save_write_error());
            centred(line, 160);
        }
        centred(ui_text(kUiPressSave), 180);
        centred(ui_text(kUiPressContinue), 200);
    }
}

}  // namespace

void front_draw_slot_summary(i32 slot_number)
{
    // Nothing is drawn while the heads-up flags are all clear.
    if (gHudFlags == 0)
        return;
    // Slots 1 and 2 pick titles 117 and 118; any other number picks 119.
    u32 title = slot_number == 1 ? 0u : slot_number == 2 ? 1u : 2u;
    gRender.text_print_centred(ui_text(kUiSlotTitle + title), 180, 128);
    // No slot chosen (-1) reads as an empty one.
    const SaveSlot* s =
        gSaveSlotIndex >= 0 && gSaveSlotIndex < kSaveSlots ? &gSaveSlots[gSaveSlotIndex] : nullptr;
    if (s && s->used) {
        // A used slot that records level or map 0 is shown as 1.
        u32 level = s->highest_level ? s->highest_level : 1u;
        u32 map = s->highest_map ? s->highest_map : 1u;
        char line[80];
        left(ui_area_name(level), 50, 198);
        std::snprintf(line, sizeof line, "%s %u", ui_text(kUiChapter), map);
        left(line, 256, 198);
        left(ui_text(kUiGoldCoins), 50, 216);
        std::snprintf(line, sizeof line, "%u", static_cast<u32>(s->gold_coins));
        left(line, 256, 216);
    } else {
        gRender.text_print_centred(ui_text(kUiEmpty), 198, 128);
    }
    if (gTickInFrame == 0)
        hud_draw_slot_banner();
}

void front_draw_statistics(i32 mode)
{
    // The demo never shows statistics, and a mode other than 0 or 1 draws nothing.
    if (gGameMode == MODE_DEMO)
        return;
    if (mode == 1) {
        // The level-start page shows the chosen level from Zvk and the level's coin total, only
        // while the start panel is wanted.
        if (!show_level_start_info)
            return;
        centred(ui_area_name(Zvk.DB.Level), 62);
        centred_joined(kUiChapter, static_cast<i32>(Zvk.DB.Map), 82);
        centred_joined(kUiCoins, static_cast<i32>(gLevelCoinTotal), 110);
    } else if (mode == 0) {
        outro_panel();
    }
}
