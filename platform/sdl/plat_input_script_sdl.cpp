// Scripted key presses for unattended runs of the program (the end-to-end
// tests drive it on SDL's dummy video driver, which has no keyboard).
// OSTREVANE_INPUT_SCRIPT names a file of lines "MS KEY": each press comes MS
// milliseconds after the one before (the first after the first pump) and is
// let go at the next pump, so exactly one frame of the main loop (which pumps
// before each frame) sees it down; KEY is an engine key name ("Enter", "Down", "Z") or a scan
// code. The presses go through SDL's own event queue, the path a real key
// takes. '#' starts a comment; a line that does not parse is reported on
// standard error and skipped.
#include "platform/sdl/plat_input_sdl.h"

#include "platform/plat_clock.h"
#include "platform/plat_input.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

struct ScriptedPress {
    u32 delay_ms;
    SDL_Scancode scancode;
};

std::vector<ScriptedPress> sPresses;
size_t sNext;
bool sLoaded;
bool sHeld;
u32 sLastAt;  // when the last press went down

// An engine key name or a scan code; 0 when it names no key.
u32 key_code(const char* name)
{
    char* end = nullptr;
    unsigned long n = std::strtoul(name, &end, 10);
    if (end != name && *end == '\0')
        return n < KEY_COUNT ? static_cast<u32>(n) : 0;
    for (u32 code = 1; code < KEY_COUNT; ++code) {
        const char* object = plat_key_object_name(code);
        if (object && strcasecmp(object, name) == 0)
            return code;
    }
    return 0;
}

void load(const char* path)
{
    std::FILE* f = std::fopen(path, "r");
    if (!f) {
        std::fprintf(stderr, "Ostrevane: input script %s cannot be read\n", path);
        return;
    }
    char line[256];
    for (u32 number = 1; std::fgets(line, sizeof line, f); ++number) {
        if (char* hash = std::strchr(line, '#'))
            *hash = '\0';
        unsigned delay = 0;
        char name[64] = "";
        int fields = std::sscanf(line, "%u %63[^\r\n]", &delay, name);
        // Trailing blanks belong to no key name.
        for (size_t n = std::strlen(name); n > 0 && std::isspace(static_cast<unsigned char>(name[n - 1])); --n)
            name[n - 1] = '\0';
        if (fields <= 0)
            continue;
        u32 code = fields == 2 ? key_code(name) : 0;
        SDL_Scancode sc = code ? plat_sdl_scancode(code) : SDL_SCANCODE_UNKNOWN;
        if (sc == SDL_SCANCODE_UNKNOWN) {
            std::fprintf(stderr, "Ostrevane: input script %s:%u: no key \"%s\"\n", path, number, name);
            continue;
        }
        sPresses.push_back({delay, sc});
    }
    std::fclose(f);
}

void push_key(SDL_Scancode sc, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    SDL_PushEvent(&e);
}

}  // namespace

void plat_sdl_input_script_pump()
{
    if (!sLoaded) {
        sLoaded = true;
        if (const char* path = std::getenv("OSTREVANE_INPUT_SCRIPT"))
            load(path);
        sLastAt = plat_ms_time();
    }
    u32 now = plat_ms_time();
    if (sHeld) {
        push_key(sPresses[sNext - 1].scancode, false);
        sHeld = false;
        return;
    }
    if (sHeld || sNext >= sPresses.size() || now - sLastAt < sPresses[sNext].delay_ms)
        return;
    push_key(sPresses[sNext].scancode, true);
    sHeld = true;
    sLastAt = now;
    sNext++;
}
