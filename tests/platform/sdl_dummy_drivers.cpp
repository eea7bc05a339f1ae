// The SDL back end's tests run on SDL's dummy video and audio drivers,
// unless the environment names others; set before any test starts SDL.
#include <cstdlib>

static const bool sDummyDrivers = [] {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();
