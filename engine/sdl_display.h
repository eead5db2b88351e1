// What the display and the process say of themselves: the display before any GL is loaded,
// the process its time since start.
#pragma once

struct SDL_Window;

namespace xq {

// True when the window's X server offers no direct rendering (neither DRI3 nor DRI2: Xvfb, most
// remote desktops): any GL there rasterises on the CPU. Asking costs nothing, where a GL
// context loads the whole driver (tens of MB, about 100 ms). False where unknown.
bool withoutDirectRendering(SDL_Window* window);

// True when the display's GL rasterises in software: asked of a bare context on a hidden
// window, which costs far less than a GL renderer that is then thrown away.
bool softwareGl();

// Milliseconds since the process started (its start time in /proc; in a browser, since the page
// began to load), -1 where unknown.
double millisecondsSinceStart();

}  // namespace xq
