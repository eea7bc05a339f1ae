#pragma once
// What the engine calls of game flow and the front end, and the game-flow
// state it reads and writes.
#include "platform/plat_types.h"

// Game modes 0-17.
enum GameMode : i32 {
    MODE_NONE = 0,
    MODE_BOOT = 1,
    MODE_TITLE = 2,
    MODE_PLAY = 3,
    MODE_DEMO = 4,
    MODE_OPTIONS = 5,
    MODE_SLOT_SELECT = 6,
    MODE_SPRITE_PANEL = 7,
    MODE_SPARE_8 = 8,
    MODE_GAME_OVER = 9,
    MODE_CREDITS = 10,
    MODE_RESTART = 11,
    MODE_MAP_SELECT = 12,
    MODE_PLAY_TO_TITLE = 13,
    MODE_SPARE_14 = 14,
    MODE_OUTRO = 15,
    MODE_GALLERY = 16,
    MODE_QUIT = 17,
    MODE_COUNT = 18
};

extern i32 gGameMode;
extern i32 gNextMode;
extern i32 gModeSwitchPending;
extern i32 gModeAfterFade;
// What the option menus leave in gModeAfterFade when they are left; the
// options mode then fades to the title.
constexpr i32 kModeAfterMenus = MODE_BOOT;
// The transition kind of a requested switch (the map-select key writes 3).
extern i32 gModeSwitchKind;
extern i32 gLeaveFrameLoop;
// How the play mode is to end; scripts write 0, 2, 6, 7 and 10, the menus
// 8 and 9, the credits sequence 4. The play update reads it
// (game/play_exit.h holds each code's fade and next mode).
enum PlayExitCode : i32 {
    PLAY_EXIT_NONE = 0,          // keep playing
    PLAY_EXIT_SPRITE_PANEL = 1,  // nothing writes it
    PLAY_EXIT_GAME_OVER = 2,
    PLAY_EXIT_RESTART = 3,  // restart the level; nothing writes it
    PLAY_EXIT_CREDITS = 4,
    PLAY_EXIT_REPLAY = 5,  // replay in place, no load; nothing writes it
    PLAY_EXIT_HOLD = 6,    // faded out by a script: black until it fades in
    PLAY_EXIT_AFTER_OUTRO = 7,  // a marker only: play goes on after the outro
    PLAY_EXIT_QUIT_GAME = 8,
    PLAY_EXIT_QUIT_TO_MAP = 9,
    PLAY_EXIT_LEVEL_DONE = 10
};
extern i32 gPlayExitCode;
extern i32 gPaused;
// The effects-volume option (0..128), applied whenever the settings are saved.
extern u16 gSaveEffectsVolume;
// The hidden features, bit n switched by the title's sequence n (0..5).
extern u32 gHiddenFeatures;
constexpr u32 HIDDEN_NO_LIFE_LOSS = 1u << 0;
constexpr u32 HIDDEN_CREDITS = 1u << 2;  // switching it on fades to the credits
constexpr u32 HIDDEN_MAPS_COMPLETE = 1u << 3;  // a map left is marked found and all coins
// Only scripts read these.
constexpr u32 HIDDEN_SCRIPT_1 = 1u << 1;
constexpr u32 HIDDEN_SCRIPT_4 = 1u << 4;
constexpr u32 HIDDEN_SCRIPT_5 = 1u << 5;
extern i32 gLanguage;
// The heads-up display's first sprite texture and its sprite table, both
// filled from the level wad's 'SPRT' chunk.
constexpr u32 kHudSpriteTableWords = 256;
extern u32 gHudSpriteBase;
extern u32 gHudSpriteTable[kHudSpriteTableWords];
// The cinematic bars' height (0..32) and their on flag; a level load and
// the play mode's entry clear both.
extern i32 gLetterboxHeight;
extern u32 gLetterboxRequest;
inline void hud_letterbox_reset()
{
    gLetterboxHeight = 0;
    gLetterboxRequest = 0;
}
// The music track asked for last (by the mode, a script or a region), 0 =
// none; a track is started again only when the number changes.
extern u32 gModeMusicTrack;
// While set, the play frame shows the level-start panel and the pause key
// is ignored.
extern u8 show_level_start_info;

// The UI text table: message number plus gLanguage. Messages 0 and 4 to 8
// are the start-up failure texts.
constexpr u32 kUiTextCount = 149;
extern const char* const gUiText[kUiTextCount];
// Message `message` in the language gLanguage selects (language 0 when that
// would leave the table); "" for a number past the table.
const char* ui_text(u32 message);
// 1 when the last movie opened but its set-up or a frame failed; 0 after a
// movie played to its end or escaped, and when none was found or opened.
extern u8 gMovieFailed;
// 1 once a wad the game needed could not be loaded: a box said which and
// the program ends in order, with a failure status.
extern u8 gModeLoadFailed;

// The game flow's operations that the application and the world call, as
// one table of functions: game flow fills it with its own, and a test may
// put a recording function in place of any entry for as long as it runs
// (tests/fixtures/service_scope.h).
struct GameFlowServices {
    // Creates the save slots whose files cannot be opened for reading.
    void (*save_create_missing)();
    // 1 the opening slideshow, 0 the closing one.
    void (*slides_play)(i32 opening);
    void (*movie_play)(const char* name);
    void (*mode_init)();
    bool (*mode_enter)();
    // Non-zero when the update handler changed the mode itself.
    i32 (*mode_frame)();
    void (*mode_shutdown)();
    bool (*mode_load_wad)(i32 tribe, i32 level, i32 map, i32 type);
    void (*mode_sprite_panel_draw)();
    void (*mapsel_draw)();
    void (*save_count_collected)();
    void (*front_draw_slot_summary)(i32 slot);
    // 0 resets the heads-up display at level start; other kinds do nothing.
    void (*hud_reset)(i32 kind);
    // One heads-up sprite frame at (x, y): `level` is its alpha when `alpha`
    // is set, else its grey tint (opaque); nothing at level 0.
    void (*hud_sprite_at)(i32 x, i32 y, i32 frame, i32 level, i32 alpha, i32 size);
    i32 (*mode_return_zero)(i32, i32, i32, i32, i32);
    // The heads-up display's frame (the pause menu runs in it while paused),
    // the pause menu's opening, and the level-start statistics page.
    void (*hud_frame)();
    void (*hud_open_pause_menu)();
    void (*front_draw_statistics)(i32 kind);
    // The credits roll: its start (wad and fade in), its frame, and whether
    // it has ended.
    void (*credits_start)();
    void (*credits_draw)();
    bool (*credits_roll_ended)();
    // The option menus' frame: 1 when they leave (gModeAfterFade set), 2 when
    // the scene must be set up again, else 0.
    i32 (*menu_run_options)();
    // The map select screen's set-up (tile pack, cursor), whether it is busy
    // scrolling or zooming, and whether its back key is locked.
    void (*mapsel_enter)();
    bool (*mapsel_busy)();
    bool (*mapsel_back_locked)();
};

extern GameFlowServices gGameFlow;

// What game flow calls of the application above it. The application puts
// its own functions and buffers here before the first mode; until then
// every entry does nothing, and a test may put its own in place
// (tests/fixtures/service_scope.h).
struct ShellServices {
    // The orderly shut-down; runs once, whoever calls it.
    void (*app_shutdown)();
    // True once the orderly shut-down has run.
    bool (*app_shutdown_done)();
    // The next frame wait starts afresh.
    void (*app_reset_frame_clock)();
    // The frame's keyboard (256 bytes, by scan code) and the 80 bytes of
    // joystick state after it.
    u8* keys;
    u8* joy_state;
};
extern ShellServices gShell;

// The progress record and heads-up display words that scripts read and
// write through their variables. 20.12 unless stated.
constexpr i32 kProgressMaps = 54;  // 9 levels of 6 maps, index level * 6 + map
constexpr u32 kProgressLevels = 9;
constexpr u32 kProgressMapsPerLevel = 6;
extern i32 gHealth;
extern i32 gHealthMax;
extern u8 gMapFlags[kProgressMaps];
constexpr u8 MAP_FLAG_FOUND = 0x01;      // the map's find mark
constexpr u8 MAP_FLAG_ALL_COINS = 0x02;  // every coin of the map collected
extern i32 gMapCoins[kProgressMaps];
// What the heads-up display shows, set by scripts (and the slot menu).
extern u32 gHudFlags;
constexpr u32 HUD_FLAG_COLUMNS = 0x1000;  // the two character columns
constexpr u32 HUD_FLAG_TALLY_FRAMES = 0x2000;  // the game tally's second set of frames
constexpr u32 HUD_FLAG_COLUMN_COUNTER = 0x4000;
constexpr u32 HUD_FLAG_EXTRA_ITEM = 0x8000;  // the extra item icon; hides the find counter unless paused
constexpr u32 HUD_FLAG_SECRET_BANNER = 0x20000;
constexpr u32 HUD_FLAG_CHECKPOINT_BANNER = 0x40000;  // shown once each time the bit is set
constexpr u32 HUD_FLAG_BAR_COLOURS_1 = 0x80000;  // the bar's fill colours: this,
constexpr u32 HUD_FLAG_BAR_COLOURS_2 = 0x100000;  // else this, else the usual ones
// Which counters the heads-up display may show.
extern u32 gHudItemMask;
constexpr u32 HUD_ITEM_HEALTH = 0x1000;
constexpr u32 HUD_ITEM_BAR = 0x2000;
constexpr u32 HUD_ITEM_COINS = 0x4000;
constexpr u32 HUD_ITEM_TALLY = 0x8000;
constexpr u32 HUD_ITEM_GAME_TALLY = 0x10000;  // and the column counter
constexpr u32 HUD_ITEM_FINDS = 0x20000;
constexpr u32 HUD_ITEM_KEEP_BAR = 0x40000;  // the bar stays up without a marker or change
// A reset shows every counter; the bar goes when it settles.
constexpr u32 HUD_ITEMS_ON_RESET = HUD_ITEM_HEALTH | HUD_ITEM_BAR | HUD_ITEM_COINS | HUD_ITEM_TALLY |
                                   HUD_ITEM_GAME_TALLY | HUD_ITEM_FINDS;
extern i32 gColumnLeft;
extern i32 gColumnRight;
extern i32 gMenuEvent;
extern i32 gGameTally;
extern i32 gLevelTally;
extern i32 gBarMarker;
extern i32 gBarValue;
extern i32 gHudRequest;
extern i32 gFindCount;
// Strat variable 159: the backdrop scripts' own word, which the options
// screen clears on entry.
extern u32 gOptionsScriptWord;
extern u8 gLookInverted;
extern u32 gSecretsFound;  // a plain count
// The level left last, the furthest level and map reached, and whether the
// outro returns to the map select.
extern u32 gCompletedTribe, gCompletedLevel, gCompletedMap, gCompletedType;
extern u8 gHighestLevel, gHighestMap;
extern u8 gReturnToMapSelect;
// Coins in each map, whole units, index level * 5 + map (levels 1-8, maps 1-5).
constexpr i32 kMapCoinTotals = 46;
extern u16 gMapCoinTotals[kMapCoinTotals];

// The chosen level.
struct ZvkRecord {
    struct {
        u32 Tribe, Level, Map, Type;
    } DB;
};
extern ZvkRecord Zvk;
