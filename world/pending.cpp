// Temporary stand-ins for the game world until it is built: no player, a
// camera at rest, closed text boxes, no level loaded. Delete this file when
// the real world code lands.
#include "world/world_services.h"

Strat* playerstrat;
Pose gCameraPose;
TextBox gPagedTextBox;
char gLevelBaseName[kLevelBaseNameSize];

Strat* gCameraStrat;
u32 gStratClock;

void level_load_default_anims() {}
