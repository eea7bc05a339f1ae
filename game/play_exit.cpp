// The play exit codes.
#include "game/play_exit.h"

namespace {

constexpr i32 kLastLevel = 8;
constexpr i32 kLastMap = 6;

// Searched in order by play_exit_find, so the first row for a code wins; only the sprite panel's
// row asks for fade kind 8.
const PlayExit kPlayExits[] = {
    {PLAY_EXIT_SPRITE_PANEL, 8, MODE_SPRITE_PANEL},
    {PLAY_EXIT_LEVEL_DONE, 1, MODE_OUTRO},
    {PLAY_EXIT_GAME_OVER, 1, MODE_GAME_OVER},
    {PLAY_EXIT_QUIT_GAME, 1, MODE_TITLE},
    {PLAY_EXIT_CREDITS, 1, MODE_CREDITS},
    {PLAY_EXIT_RESTART, 1, MODE_RESTART},
    {PLAY_EXIT_REPLAY, 1, MODE_PLAY},
    {PLAY_EXIT_QUIT_TO_MAP, 1, MODE_MAP_SELECT},
};

// Only level 8 map 6 leads to the credits; level 8 map 5, for one, gives the outro.
i32 after_level(u32 level, u32 map)
{
    return level == kLastLevel && map == kLastMap ? MODE_CREDITS : MODE_OUTRO;
}

}  // namespace

const PlayExit* play_exit_find(i32 code)
{
    for (const PlayExit& row : kPlayExits)
        if (row.code == code)
            return &row;
    return nullptr;
}

i32 mode_pick_after_level()
{
    return after_level(Zvk.DB.Level, Zvk.DB.Map);
}

// Decides by gCompletedLevel and gCompletedMap instead of the level chosen in Zvk.DB.
i32 mode_pick_after_level_saved()
{
    return after_level(gCompletedLevel, gCompletedMap);
}
