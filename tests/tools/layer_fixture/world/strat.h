#pragma once
#include "render/render.h"
#include "game/game_services.h"
  #  include   "app/app.h"
#include "../app/app.h"
#include "core/../app/app.h"
