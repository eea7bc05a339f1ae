#pragma once
#include "platform/plat_glue.h"
#include "../headless/headless_window.h"
