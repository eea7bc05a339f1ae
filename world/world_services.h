#pragma once
// The world parts that strats and the other subsystems call: collision
// and its record (world/collide.h, world/collide_record.h), the emitters
// and the weather flash (world/fx.h), the text boxes and the speech line they started (world/textbox.h), the pad as
// the world reads it (world/world_pad.h), the map and its regions
// (world/map.h), strats and the camera strat's pose (world/strat.h), the
// level record and the level font's glyphs, gFontGlyphs (world/level.h), the
// script machine's globals (world/vm.h).
#include "world/collide.h"
#include "world/collide_record.h"
#include "world/fx.h"
#include "world/level.h"
#include "world/map.h"
#include "world/strat.h"
#include "world/textbox.h"
#include "world/vm.h"
#include "world/world_pad.h"
