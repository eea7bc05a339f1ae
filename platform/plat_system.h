#pragma once
// Start and stop of the platform back end (SDL or headless).

// Returns false when the back end cannot start.
bool plat_init();
void plat_shutdown();
// "sdl" or "headless".
const char* plat_backend_name();
