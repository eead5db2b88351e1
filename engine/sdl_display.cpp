/*
 * Tells whether GL would run on the CPU, either from the X server's extension list or from the
 * renderer name of a throwaway context, and how long the process has been running. The functions
 * share no state, and each answers false or -1 when it cannot find out.
 */
#include "engine/sdl_display.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <unistd.h>
#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#endif

#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#if defined(XQ_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

namespace xq {

bool withoutDirectRendering(SDL_Window* window) {
#if defined(XQ_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL reads this version to know which layout of info the caller was built with, so it must be
    // set before the query.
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

double millisecondsSinceStart() {
#ifdef __linux__
    std::ifstream in("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The process name in parentheses may itself hold spaces or ')', so fields are counted from
    // the last ')'.
    size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string f;
    // starttime is field 22; fields here start at field 3.
    for (int i = 3; i < 22 && fields >> f; ++i) {
    }
    unsigned long long start = 0;
    if (!(fields >> start)) return -1;
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    // start counts ticks from boot, as CLOCK_BOOTTIME does: at 100 ticks a second, 5000 is 50 s,
    // so at 52.5 s the result is 2500.
    return (now.tv_sec + now.tv_nsec / 1e9 - start / ticks) * 1000;
#elif defined(__EMSCRIPTEN__)
    return emscripten_get_now();  // since the page began to load
#else
    return -1;
#endif
}

bool softwareGl() {
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!probe) return false;
    bool soft = false;
    if (SDL_GLContext gl = SDL_GL_CreateContext(probe)) {
        using GetString = const unsigned char* (*)(unsigned);
        // Looked up through SDL, so this code needs no GL library at link time.
        auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        const unsigned char* name = getString ? getString(0x1F01) : nullptr;  // GL_RENDERER
        std::string r = name ? reinterpret_cast<const char*>(name) : "";
        for (const char* kind : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
            soft = soft || r.find(kind) != std::string::npos;
        SDL_GL_DeleteContext(gl);
    }
    SDL_DestroyWindow(probe);
    return soft;
}

}  // namespace xq
