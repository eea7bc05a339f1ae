#pragma once
// Recording stand-ins for the sound, screen and game-flow calls that strat
// commands make: while a ServiceRecorder lives, every such call is written
// to gServiceCalls as one line of its name and arguments.
#include "audio/audio_services.h"
#include "game/game_services.h"
#include "platform/plat_types.h"
#include "render/render_services.h"
#include "tests/fixtures/service_scope.h"

#include <string>
#include <vector>

inline std::vector<std::string> gServiceCalls;
// What the effect plays and the channel search report.
inline i32 gRecordedChannel = -1;

// Forgets what was recorded.
inline void recorder_reset()
{
    gServiceCalls.clear();
    gRecordedChannel = -1;
}

class ServiceRecorder {
public:
    // Clears the record and puts the recording functions in place.
    ServiceRecorder();

private:
    ServiceScope<AudioServices> audio_{gAudio};
    ServiceScope<RenderServices> render_{gRender};
    ServiceScope<GameFlowServices> game_{gGameFlow};
};
