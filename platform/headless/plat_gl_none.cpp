// Built without EGL: the headless back end has no OpenGL context, so the GL
// device is never available.
#include "platform/plat_display_backend.h"
#include "platform/plat_failure.h"

bool plat_be_gl_begin(bool* fresh)
{
    *fresh = false;
    plat_failure_note("OpenGL", "built without EGL");
    return false;
}

void* plat_be_gl_proc(const char*)
{
    return nullptr;
}

void plat_be_gl_end() {}

bool plat_be_gl_accelerated()
{
    return true;
}
