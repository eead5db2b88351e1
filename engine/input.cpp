/*
 * Switches on the raw keycode; every code without a case becomes Key::Other, so callers need no
 * range check.
 */
#include "engine/input.h"

#include <SDL2/SDL_keycode.h>

namespace xq {

Key keyFromSdl(int k) {
    switch (k) {
        case SDLK_ESCAPE:
        case SDLK_BACKSPACE:
        case SDLK_AC_BACK:
            return Key::Back;
        case SDLK_a:
            return Key::A;
        default:
            return Key::Other;
    }
}

}  // namespace xq
