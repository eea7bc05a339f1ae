/*
 * Fills the global table gGl by asking the back end's lookup for each listed name with a gl
 * prefix, and refuses contexts older than 3.3. It also makes the back end's context current, and
 * when that context is new it drops the remembered draw state and reloads the table.
 */
#include "platform/gl/plat_gl_funcs.h"

#include "platform/gl/plat_gl_device.h"

#include "platform/plat_display_backend.h"
#include "platform/plat_failure.h"

#include <cstring>

PlatGlFuncs gGl;

bool plat_gl_load(void* (*proc)(const char* name))
{
// Stops at the first name the lookup does not know, so fields listed after it keep whatever they
// held before.
#define PLAT_GL_LOAD(type, name)                                                     \
    gGl.name = reinterpret_cast<type>(proc("gl" #name));                             \
    if (!gGl.name) {                                                                 \
        plat_failure_note("OpenGL", "no entry point gl" #name);                      \
        return false;                                                                \
    }
    PLAT_GL_FUNCS(PLAT_GL_LOAD)
#undef PLAT_GL_LOAD
    GLint major = 0, minor = 0;
    gGl.GetIntegerv(GL_MAJOR_VERSION, &major);
    gGl.GetIntegerv(GL_MINOR_VERSION, &minor);
    // The version folds to major * 10 + minor: 3.3 gives 33 and passes, 4.0 gives 40, and 3.2
    // gives 32 and fails.
    if (major * 10 + minor < 33) {
        plat_failure_note("OpenGL", "the context is older than 3.3");
        return false;
    }
    return true;
}

bool plat_gl_current()
{
    bool fresh = false;
    if (!plat_be_gl_begin(&fresh))
        return false;
    if (!fresh)
        return true;
    // A context made anew holds none of the state the draws last sent.
    gl_state_forget();
    if (plat_gl_load(plat_be_gl_proc))
        return true;
    // Dropped, so that the next call tries a fresh context again.
    plat_be_gl_end();
    return false;
}
