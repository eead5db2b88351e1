// What the display says of itself before any GL is loaded.
#pragma once

struct SDL_Window;

namespace xq {

// True when the window's X server offers no direct rendering (neither DRI3 nor DRI2: Xvfb, most
// remote desktops): any GL there rasterises on the CPU. Asking costs nothing, where a GL
// context loads the whole driver (tens of MB, about 100 ms). False where unknown.
bool withoutDirectRendering(SDL_Window* window);

}  // namespace xq
