#pragma once
#include "app/app.h"
#include "platform/headless/headless_window.h"
#include "tools/tool.h"
