// The game-mode controller's state, which the application, the world and
// the input keys read and write.
#include "game/game_services.h"

i32 gGameMode;
i32 gNextMode;
i32 gModeSwitchPending;
i32 gModeAfterFade;
i32 gModeSwitchKind;
i32 gLeaveFrameLoop;
i32 gPlayExitCode;
i32 gPaused;
u32 gModeMusicTrack;
u8 show_level_start_info;
u8 gMovieFailed;
