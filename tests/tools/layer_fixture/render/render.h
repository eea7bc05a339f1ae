#pragma once
#include "world/strat.h"
#include "tests/fixtures/wad_builder.h"
#include "platform/headless/headless_window.h"
