// Temporary bodies for the sound system until it is built: it behaves as a
// machine whose audio driver did not start. Each body goes when its real one
// lands; gAudio (audio_services.cpp) then names the real function.
#include "audio/pending.h"

