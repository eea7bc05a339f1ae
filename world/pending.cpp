// Temporary stand-ins for the game world until it is built: no player, a
// camera at rest, closed text boxes. Delete each part when the real one lands.
#include "world/world_services.h"

#include "world/strat.h"

Strat* playerstrat;
Pose gCameraPose;

bool textbox_is_open(i32) { return false; }
