#pragma once
#include "world/strat.h"
#include "display/disp_open.hpp"
#include "platform/plat_types.h"
#include "bench/bench_util.h"
#include "tools/tool.h"
