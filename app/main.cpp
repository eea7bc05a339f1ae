// The program's entry point: the platform layer and the address space, then
// the application.
#include "app/app.h"
#include "core/addr_space.h"
#include "core/debug.h"
#include "platform/plat_failure.h"
#include "platform/plat_system.h"

#include <cstdio>
#include <exception>
#include <new>

static void say_ended(const char* what)
{
    // The line goes to standard error before the debug log, whose path
    // takes memory that may not be there.
    try {
        debug_warning("Ostrevane: %s; the program ends", what);
    } catch (const std::bad_alloc&) {
    }
}

static int ended_by(const char* what)
{
    say_ended(what);
    plat_shutdown();
    return 1;
}

int main(int argc, char** argv)
{
    // Nothing can be said when even /dev/null cannot be opened.
    if (!plat_keep_std_descriptors())
        return 1;
    plat_ignore_file_size_signal();
    if (!plat_init() || !addr_space_init()) {
        std::fprintf(stderr, "ostrevane: cannot start the platform layer\nostrevane: %s\n", plat_failure_text());
        return 1;
    }
    // The platform has stopped the sound when it says the display failed,
    // and ends the process once said.
    plat_set_display_failed(say_ended);
    i32 result;
    // What an owner did not turn into its own failure path ends the run
    // here, said, rather than in a signal. Only the platform layer is shut
    // down: it gives the desktop back its display mode and the sound device
    // back; the engine's own state may be half-made where it threw.
    try {
        result = WinMain(argc, argv);
    } catch (const std::bad_alloc&) {
        return ended_by("out of memory");
    } catch (const std::exception& e) {
        return ended_by(e.what());
    }
    addr_space_shutdown();
    plat_shutdown();
    return app_exit_status(result);
}
