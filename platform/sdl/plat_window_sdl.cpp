// The window layer on SDL: one borderless window, the event pump that feeds
// both the message queue and the input devices, message boxes and the cursor.
// SIGINT and SIGTERM are the platform's own (plat_quit.h), not SDL's: the
// shared pump turns them into a close like the window manager's.
#include "platform/sdl/plat_window_sdl.h"

#include "platform/plat_input.h"
#include "platform/plat_quit.h"
#include "platform/plat_window_backend.h"
#include "platform/sdl/plat_input_sdl.h"
#include "platform/sdl/plat_sdl_failure.h"

static SDL_Window* sWindow;

SDL_Window* plat_sdl_window()
{
    return sWindow;
}

bool plat_be_window_create(const char* title, i32 x, i32 y, i32 width, i32 height)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return plat_sdl_failed("SDL video");
    sWindow = SDL_CreateWindow(title, x, y, width, height, SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
    if (!sWindow) {
        plat_sdl_failed("SDL window");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    return true;
}

void plat_be_window_destroy()
{
    if (!sWindow)
        return;
    SDL_DestroyWindow(sWindow);
    sWindow = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

static void translate(const SDL_Event& e)
{
    plat_input_sdl_event(e);
    switch (e.type) {
    case SDL_QUIT:
        plat_window_event(MSG_CLOSE, 0);
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
            plat_window_event(MSG_CLOSE, 0);
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            u64 active = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
            plat_window_event(MSG_ACTIVATE, active);
            plat_window_event(MSG_ACTIVATE_APP, active);
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        u8 code = plat_sdl_key_code(e.key.keysym.scancode);
        bool down = e.type == SDL_KEYDOWN;
        if (e.key.keysym.mod & KMOD_ALT)
            plat_window_event(down ? MSG_SYS_KEY_DOWN : MSG_SYS_KEY_UP, code);
        else if (down && code == KEY_F6)
            plat_window_event(MSG_KEY_DOWN, code);
        break;
    }
    default:
        break;
    }
}

void plat_be_pump()
{
    SDL_Event e;
    while (SDL_PollEvent(&e))
        translate(e);
}

// A signal wakes no SDL wait, so the wait goes in slices.
void plat_be_wait()
{
    while (!plat_be_wait_event(kWaitSliceMs) && !plat_quit_requested()) {
    }
}

bool plat_be_wait_event(u32 ms)
{
    return SDL_WaitEventTimeout(nullptr, static_cast<int>(ms)) == 1;
}

bool plat_be_quit_pending()
{
    SDL_PumpEvents();
    SDL_Event e[16];
    if (SDL_PeepEvents(e, 1, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0)
        return true;
    int n = SDL_PeepEvents(e, 16, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    for (int i = 0; i < n; i++)
        if (e[i].window.event == SDL_WINDOWEVENT_CLOSE)
            return true;
    return false;
}

SDL_MessageBoxData plat_sdl_message_box_data(const char* text, const char* caption, PlatBoxIcon icon, bool owned)
{
    static const SDL_MessageBoxButtonData kOk = {
        SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "OK"};
    SDL_MessageBoxData box{};
    box.flags = icon == PLAT_BOX_STOP ? SDL_MESSAGEBOX_ERROR : 0;
    box.window = owned ? sWindow : nullptr;
    box.title = caption;
    box.message = text;
    box.numbuttons = 1;
    box.buttons = &kOk;
    return box;
}

bool plat_be_message_box(const char* text, const char* caption, PlatBoxIcon icon, bool owned)
{
    // Where no display is named, SDL would still run a dialog program
    // that can only fail, in words of its own on standard error.
    if (plat_sdl_display_drivers().empty())
        return false;
    SDL_MessageBoxData box = plat_sdl_message_box_data(text, caption, icon, owned);
    int button;
    return SDL_ShowMessageBox(&box, &button) == 0;
}

void plat_be_cursor_visible(bool visible)
{
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

// Screen coordinates, as the window covers the screen from (0, 0).
bool plat_be_cursor_get_pos(i32* x, i32* y)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return false;
    int sx, sy;
    SDL_GetGlobalMouseState(&sx, &sy);
    *x = sx;
    *y = sy;
    return true;
}

bool plat_be_cursor_set_pos(i32 x, i32 y)
{
    return SDL_WasInit(SDL_INIT_VIDEO) && SDL_WarpMouseGlobal(x, y) == 0;
}
