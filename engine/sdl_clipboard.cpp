/*
 * Passes text to and from the system clipboard through SDL, which hands out a copy that must go
 * back through SDL_free.
 */
#include <SDL2/SDL.h>

#include "engine/clipboard.h"
#include "engine/log.h"

namespace xq {

bool SdlClipboard::setText(const std::string& text) {
    if (SDL_SetClipboardText(text.c_str()) == 0) return true;
    logWarning(std::string("clipboard: ") + SDL_GetError());
    return false;
}

std::string SdlClipboard::text() const {
    char* t = SDL_GetClipboardText();
    std::string out = t ? t : "";
    SDL_free(t);
    return out;
}

}  // namespace xq
