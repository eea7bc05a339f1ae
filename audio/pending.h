#pragma once
// The sound system's operations until it is built: each does nothing and
// reports failure where it has a result, as on a machine whose audio driver
// did not start. Each body goes when its real one lands.
#include "audio/audio_services.h"

