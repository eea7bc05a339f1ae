#include "render/render_services.h"

Camera* gCamera;
