#include "render/render_services.h"
#include "render/light.h"

i32 gDrawRange;
u32 gZoneHeightOverride;
float gWorldNear;
i32 gFlickerIndex;
