#pragma once
#include "core/planted.h"
#include "input/pad.h"
#include "raster/raster.h"
