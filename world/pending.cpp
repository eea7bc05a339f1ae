// Temporary bodies for the world parts not built yet: emitters, weather and
// text boxes. Delete each part when the real one lands.
#include "world/world_services.h"

void emitter_free_index(u8) {}
i32 weather_flash_word() { return 0; }
bool textbox_is_open(i32) { return false; }
i32 gSpeechLine = -1;
