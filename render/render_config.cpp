#include "render/render_services.h"

// Until the render configuration derives them: the options' defaults.
RenderFeatures gRenderFeatures = {1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
