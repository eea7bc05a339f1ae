#pragma once
// Recording stand-ins for the sound, screen and game-flow calls that strat
// commands make: every call is written to gServiceCalls as one line of its
// name and arguments. They replace the temporary bodies of the services in
// the test program that links this file.
#include "platform/plat_types.h"

#include <string>
#include <vector>

inline std::vector<std::string> gServiceCalls;
// What the effect plays and the channel search report.
inline i32 gRecordedChannel = -1;

inline void recorder_reset()
{
    gServiceCalls.clear();
    gRecordedChannel = -1;
}
