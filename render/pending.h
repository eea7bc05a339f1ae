#pragma once
// The renderer's operations that are not built yet: each does nothing and
// reports what an empty renderer would. Each body goes when its real one
// lands.
#include "render/render_services.h"

struct MapRegion;
struct Pose;

void fxdraw_weather_streaks();
void fxdraw_weather_flakes();

// The world passes' drawers.
void sky_draw(const MapRegion* region, const Pose* pose);
void shadow_draw_strats();
void fxdraw_particles();
