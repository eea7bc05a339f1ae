// The headless back end's OpenGL context: EGL with no surface at all (Mesa's
// surfaceless platform, llvmpipe where the machine has no GPU), since the
// device draws into its own framebuffer and nothing is shown.
#include "platform/plat_display_backend.h"
#include "platform/plat_failure.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstring>

static EGLDisplay sDisplay = EGL_NO_DISPLAY;
static EGLContext sContext = EGL_NO_CONTEXT;

static bool egl_failed(const char* what)
{
    char detail[96];
    std::snprintf(detail, sizeof detail, "%s (EGL error 0x%04X)", what, static_cast<unsigned>(eglGetError()));
    plat_failure_note("EGL", detail);
    return false;
}

static bool has_extension(const char* list, const char* name)
{
    std::size_t n = std::strlen(name);
    for (const char* p = list ? std::strstr(list, name) : nullptr; p; p = std::strstr(p + n, name))
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0'))
            return true;
    return false;
}

static EGLDisplay open_display()
{
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto get_platform_display =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (get_platform_display && has_extension(client, "EGL_MESA_platform_surfaceless"))
        return get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

bool plat_be_gl_begin(bool* fresh)
{
    *fresh = false;
    if (sContext != EGL_NO_CONTEXT) {
        if (eglGetCurrentContext() == sContext)
            return true;
        return eglMakeCurrent(sDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, sContext) || egl_failed("make current");
    }
    EGLint major = 0, minor = 0;
    if (sDisplay == EGL_NO_DISPLAY) {
        EGLDisplay display = open_display();
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
            return egl_failed("no display");
        sDisplay = display;
    }
    const char* extensions = eglQueryString(sDisplay, EGL_EXTENSIONS);
    if (!has_extension(extensions, "EGL_KHR_surfaceless_context") ||
        !has_extension(extensions, "EGL_KHR_create_context") || !eglBindAPI(EGL_OPENGL_API))
        return egl_failed("no surfaceless OpenGL contexts");
    EGLConfig config = nullptr;
    EGLint found = 0;
    const EGLint config_attribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
    if (!has_extension(extensions, "EGL_KHR_no_config_context") &&
        (!eglChooseConfig(sDisplay, config_attribs, &config, 1, &found) || found < 1))
        return egl_failed("no OpenGL configuration");
    const EGLint context_attribs[] = {EGL_CONTEXT_MAJOR_VERSION_KHR, 3, EGL_CONTEXT_MINOR_VERSION_KHR, 3,
                                      EGL_CONTEXT_OPENGL_PROFILE_MASK_KHR, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT_KHR,
                                      EGL_NONE};
    sContext = eglCreateContext(sDisplay, config, EGL_NO_CONTEXT, context_attribs);
    if (sContext == EGL_NO_CONTEXT)
        return egl_failed("no OpenGL 3.3 core context");
    if (!eglMakeCurrent(sDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, sContext)) {
        egl_failed("make current");
        plat_be_gl_end();
        return false;
    }
    *fresh = true;
    return true;
}

// EGL says nothing of acceleration; the renderer's name tells.
bool plat_be_gl_accelerated()
{
    return true;
}

void* plat_be_gl_proc(const char* name)
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

// The display stays initialised for the life of the process: terminating it
// unloads the driver, and a driver loaded again each time a device opens
// costs more than it frees.
void plat_be_gl_end()
{
    if (sContext == EGL_NO_CONTEXT)
        return;
    eglMakeCurrent(sDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(sDisplay, sContext);
    sContext = EGL_NO_CONTEXT;
}
