// Temporary bodies for renderer parts not built yet: the world passes'
// drawers and the weather. Each body goes when its real one lands; gRender
// (render_services.cpp) then names the real function.
#include "render/pending.h"

// No weather is drawn yet.
void fxdraw_weather_streaks() {}
void fxdraw_weather_flakes() {}

// The world passes draw nothing yet: no sky, shadows or particles.
void sky_draw(const MapRegion*, const Pose*) {}
void shadow_draw_strats() {}
void fxdraw_particles() {}
