// Temporary bodies for the world parts not built yet: the pad. Delete each
// part when the real one lands.
#include "world/world_services.h"

i32 pad_script_word(i32) { return 0; }
