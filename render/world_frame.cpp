#include "render/render_services.h"

i32 gDrawRange;
u32 gZoneHeightOverride;
float gWorldNear;
