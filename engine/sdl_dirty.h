// The rectangles a frame redraws when only some nodes changed (dirty rectangles): the boxes
// they left and entered, merged as they come in, cut to the screen.
#pragma once

#include <SDL2/SDL.h>

#include <cstddef>
#include <vector>

namespace xq {

// Past this many rectangles the list becomes their union.
inline constexpr size_t kMaxDirtyRects = 8;

inline long rectArea(const SDL_Rect& r) {
    return static_cast<long>(r.w) * r.h;
}

// Adds r to the list, merging rectangles that overlap or nearly touch.
void addDirty(std::vector<SDL_Rect>& rects, SDL_Rect r);

// Cuts the rectangles to a w x h screen, dropping the empty ones; the share of the screen they
// cover.
double cutToScreen(std::vector<SDL_Rect>& rects, int w, int h);

}  // namespace xq
