#pragma once
#include "world/world_services.h"
#include "tests/fixtures/wad_builder.h"
#include "platform/headless/headless_window.h"
