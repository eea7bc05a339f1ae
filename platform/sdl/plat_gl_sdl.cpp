// The SDL back end's OpenGL context: a 3.3 core context on a hidden window
// of its own, so the display window keeps its renderer. The device draws
// into its own framebuffer and the frame reaches the screen through the
// shared present.
#include "platform/plat_display_backend.h"
#include "platform/sdl/plat_sdl_failure.h"

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

static SDL_Window* sGlWindow;
static SDL_GLContext sContext;

static int pin_object(dl_phdr_info* info, std::size_t, void*)
{
    if (info->dlpi_name && info->dlpi_name[0])
        if (void* handle = dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
            dlclose(handle);
    return 0;
}

// SDL unloads the GL library with the last GL window, and with it the
// driver, whose process-wide state (the shader compiler's among it) is
// never freed and lies in the unmapped library from then on. Everything
// loaded once a context exists stays mapped for the life of the process,
// so the driver is loaded once however often a device opens.
static void pin_loaded_libraries()
{
    dl_iterate_phdr(pin_object, nullptr);
}

void plat_be_gl_end()
{
    if (sContext)
        SDL_GL_DeleteContext(sContext);
    if (sGlWindow) {
        SDL_DestroyWindow(sGlWindow);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    sContext = nullptr;
    sGlWindow = nullptr;
}

bool plat_be_gl_begin(bool* fresh)
{
    *fresh = false;
    if (sContext) {
        if (SDL_GL_GetCurrentContext() == sContext)
            return true;
        return SDL_GL_MakeCurrent(sGlWindow, sContext) == 0 || plat_sdl_failed("SDL OpenGL");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return plat_sdl_failed("SDL video");
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    sGlWindow = SDL_CreateWindow("Ostrevane GL", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!sGlWindow) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return plat_sdl_failed("SDL OpenGL window");
    }
    sContext = SDL_GL_CreateContext(sGlWindow);
    // Whatever the renderer of the display window sets up after this is its own.
    SDL_GL_ResetAttributes();
    if (!sContext) {
        plat_sdl_failed("SDL OpenGL context");
        plat_be_gl_end();
        return false;
    }
    pin_loaded_libraries();
    *fresh = true;
    return true;
}

bool plat_be_gl_accelerated()
{
    int accelerated = 1;
    // A driver that cannot answer is taken at its renderer's name.
    if (SDL_GL_GetAttribute(SDL_GL_ACCELERATED_VISUAL, &accelerated) != 0)
        return true;
    return accelerated != 0;
}

void* plat_be_gl_proc(const char* name)
{
    return SDL_GL_GetProcAddress(name);
}
