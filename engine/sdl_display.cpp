/*
 * Asks the window's X server for the DRI3 and DRI2 extensions; a null window, another window
 * system or a build without X11 gives false.
 */
#include "engine/sdl_display.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#if defined(XQ_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

namespace xq {

bool withoutDirectRendering(SDL_Window* window) {
#if defined(XQ_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL checks this version to learn the struct's layout, so it must be set before the query.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    int op = 0, event = 0, error = 0;
    Display* d = info.info.x11.display;
    return !XQueryExtension(d, "DRI3", &op, &event, &error) &&
           !XQueryExtension(d, "DRI2", &op, &event, &error);
#else
    (void)window;
    return false;
#endif
}

}  // namespace xq
