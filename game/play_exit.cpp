// The play exit codes.
#include "game/play_exit.h"

namespace {

constexpr i32 kLastLevel = 8;
constexpr i32 kLastMap = 6;
constexpr i32 kLevelDone = 10;

const PlayExit kPlayExits[] = {
    {1, 8, MODE_SPRITE_PANEL},
    {kLevelDone, 1, MODE_OUTRO},
    {2, 1, MODE_GAME_OVER},
    {8, 1, MODE_TITLE},
    {4, 1, MODE_CREDITS},
    {3, 1, MODE_RESTART},
    {5, 1, MODE_PLAY},
    {9, 1, MODE_MAP_SELECT},
};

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

i32 mode_pick_after_level_saved()
{
    return after_level(gCompletedLevel, gCompletedMap);
}
