#pragma once
// Core reaching up into the game world; the rest of the file is allowed.
#include "platform/plat_types.h"
#include "core/fix_math.h"
#include <vector>
#include "gtest/gtest.h"
// #include "app/app.h"
#include "world/strat.h"
